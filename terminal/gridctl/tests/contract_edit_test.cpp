#include "gridctl/views/contract_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QTest>
#include <functional>

#include "contract_rows_support.h"
#include "grid_test_support.h"
#include "ui/gbk_text.h"

namespace {

using gridctl::CTqContractEdit;
using gridctl::PanelState;
using gridctl::testing::Mouse;
using gridctl::testing::RecordingOwner;

// What the order panels will give the edit: the engine's contracts, or
// nothing while it downloads.
class FakeContractSource : public gridctl::ContractListSource {
 public:
  bool QueryContracts(transport::CxDataSet& rows) override {
    ++queries;
    if (busy) return false;
    rows = gridctl::testing::DemoContracts();
    return true;
  }
  bool busy = false;
  int queries = 0;
};

class CTqContractEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner.setGeometry(100, 100, 300, 200);
    edit = new CTqContractEdit(&owner);
    edit->setGeometry(40, 20, 90, 22);
    ASSERT_TRUE(gridctl::testing::ShowActive(owner));
    ASSERT_TRUE(edit->CreateDropDowns());
    ASSERT_TRUE(edit->LoadContracts(source));
    edit->MoveDropDowns();
    edit->setFocus();
    CursorNearEdit();
  }
  void CursorNearEdit() { QCursor::setPos(edit->mapToGlobal(edit->rect().center())); }
  std::string Text() const { return ui::ToGbk(edit->text()); }
  void Type(const char* keys) { QTest::keyClicks(edit, keys); }
  QPoint ContractRow(int row) const {
    gridctl::CxContractGrid* contracts = edit->ContractPanel()->Contracts();
    return contracts->viewport()->mapToGlobal(contracts->CellRectOf(row, 0).center());
  }

  RecordingOwner owner;
  CTqContractEdit* edit = nullptr;
  FakeContractSource source;
};

TEST_F(CTqContractEditTest, ATypedContractIsPickedFromThePanelAndReadBack) {
  EXPECT_EQ(edit->State(), PanelState::kNone);
  // Below the edit, at least as wide as the drop-down's place and wider where
  // the names need it.
  const QRect panel = edit->ContractPanel()->geometry();
  EXPECT_EQ(panel.topLeft(), edit->mapToGlobal(QPoint(-20, 24)));
  EXPECT_EQ(panel.height(), 110);
  EXPECT_GE(panel.width(), 178);
  Type("cu");
  ASSERT_EQ(edit->State(), PanelState::kContract);
  EXPECT_TRUE(edit->ContractPanel()->isVisible());
  EXPECT_FALSE(edit->VarietyPanel()->isVisible());
  gridctl::CxContractGrid* contracts = edit->ContractPanel()->Contracts();
  EXPECT_EQ(contracts->GetCurrentCode(), "cu2101");
  EXPECT_EQ(contracts->Model().TopRow(), 5);
  EXPECT_EQ(Text(), "cu");
  ui::testing::SaveScreenshot(edit->ContractPanel(), "contract_panel");
  // Down moves the panel's selection and the edit follows.
  QTest::keyClick(edit, Qt::Key_Down);
  EXPECT_EQ(Text(), "cu2102");
  EXPECT_EQ(edit->cursorPosition(), 6);
  // Picking a row puts its code in the edit, closes the panel and presses
  // Enter once on the edit's parent.
  Mouse(QTest::MouseClick, contracts, ContractRow(7));
  EXPECT_EQ(Text(), "cu2103");
  EXPECT_FALSE(edit->ContractPanel()->isVisible());
  EXPECT_EQ(edit->State(), PanelState::kNone);
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return owner.enterPresses == 1; }));
  ui::testing::Settle();
  EXPECT_EQ(owner.enterPresses, 1);
  ui::testing::SaveScreenshot(&owner, "contract_edit_picked");
}

TEST_F(CTqContractEditTest, AVarietyPickedFillsTheEditAndOpensItsContracts) {
  ASSERT_TRUE(edit->ShowDropDowns(1));
  EXPECT_TRUE(edit->VarietyPanel()->isVisible());
  EXPECT_TRUE(edit->hasFocus());
  gridctl::CxVarietyGrid* varieties = edit->VarietyPanel()->Varieties();
  EXPECT_EQ(varieties->GetVarietyCount(), 7);
  ui::testing::SaveScreenshot(edit->VarietyPanel(), "variety_panel");
  // Varieties in the order of the owner's list: cu, al, zn, then au ...
  const QRect cu = varieties->CellRectOf(0, 0);
  Mouse(QTest::MouseClick, varieties, varieties->viewport()->mapToGlobal(cu.center()));
  EXPECT_EQ(Text(), "cu");
  EXPECT_EQ(edit->State(), PanelState::kContract);
  EXPECT_FALSE(edit->VarietyPanel()->isVisible());
  EXPECT_EQ(edit->ContractPanel()->Contracts()->GetCurrentCode(), "cu2101");
}

TEST_F(CTqContractEditTest, TextThatBeginsNoCodeHidesThePanels) {
  Type("cux");
  EXPECT_EQ(edit->State(), PanelState::kNone);
  EXPECT_FALSE(edit->ContractPanel()->isVisible());
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->State(), PanelState::kContract);
  EXPECT_EQ(edit->ContractPanel()->Contracts()->GetCurrentCode(), "cu2101");
  // The caret moves inside the code being edited.
  QTest::keyClick(edit, Qt::Key_Left);
  EXPECT_EQ(edit->cursorPosition(), 1);
  QTest::keyClick(edit, Qt::Key_Home);
  EXPECT_EQ(edit->cursorPosition(), 0);
  QTest::keyClick(edit, Qt::Key_Right);
  EXPECT_EQ(edit->cursorPosition(), 1);
  QTest::keyClick(edit, Qt::Key_End);
  EXPECT_EQ(edit->cursorPosition(), 2);
}

TEST_F(CTqContractEditTest, WithTheCursorAwayNoPanelOpens) {
  QCursor::setPos(edit->mapToGlobal(QPoint(-40, 10)));
  Type("cu");
  EXPECT_EQ(edit->State(), PanelState::kNone);
  EXPECT_FALSE(edit->ContractPanel()->isVisible());
  EXPECT_TRUE(edit->ShowDropDowns(1));
  EXPECT_FALSE(edit->VarietyPanel()->isVisible());
}

// The panels never stay over the controls the user turns to: they close
// when the focus leaves the edit, on Esc, and when the mouse moves away
// from both the edit and the panel; moves near the edit or over the panel
// keep them.
TEST_F(CTqContractEditTest, ThePanelsCloseOnLeavingOnEscAndWhenTheMouseMovesAway) {
  auto* other = new QLineEdit(&owner);
  other->setGeometry(200, 20, 80, 22);
  other->show();
  const auto moveTo = [&](QPoint inOwner) { Mouse(QTest::MouseMove, &owner, owner.mapToGlobal(inOwner)); };
  const struct {
    const char* way;
    std::function<void()> act;
    bool closes;
  } ways[] = {
      {"the focus moves on", [&] { other->setFocus(Qt::TabFocusReason); }, true},
      {"Esc", [&] { QTest::keyClick(edit, Qt::Key_Escape); }, true},
      {"the mouse moves away",
       [&] {
         moveTo({250, 185});
       },
       true},
      {"the mouse moves over the edit", [&] { moveTo(edit->geometry().center()); }, false},
      {"the mouse moves over the panel beside the edit",
       [&] { moveTo(owner.mapFromGlobal(edit->ContractPanel()->geometry().bottomRight() - QPoint(2, 2))); }, false},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    QApplication::setActiveWindow(&owner);
    edit->setFocus();
    CursorNearEdit();
    edit->clear();
    Type("cu");
    ASSERT_EQ(edit->State(), PanelState::kContract);
    way.act();
    EXPECT_EQ(edit->State(), way.closes ? PanelState::kNone : PanelState::kContract);
    EXPECT_EQ(edit->ContractPanel()->isVisible(), !way.closes);
    EXPECT_EQ(Text(), "cu");
  }
  // Esc with no panel open is the window's, not the edit's.
  edit->setFocus();
  edit->ShowDropDowns(0);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(edit, &escape);
  EXPECT_FALSE(escape.isAccepted());
}

TEST_F(CTqContractEditTest, CompletionTakesTheSelectedCodeInItsOwnCase) {
  Type("if21");
  ASSERT_EQ(edit->State(), PanelState::kContract);
  EXPECT_TRUE(edit->CompleteFromGrid());
  EXPECT_EQ(Text(), "IF2101");
  edit->setText("m2");
  edit->ShowDropDowns(0);
  EXPECT_TRUE(edit->CompleteFromGrid());  // no panel: the first code of the list
  EXPECT_EQ(Text(), "m2105");
  edit->setText("zz");
  EXPECT_FALSE(edit->CompleteFromGrid());
  EXPECT_EQ(edit->selectedText(), "zz");
}

TEST_F(CTqContractEditTest, ABusySourceChangesNothingAndAnEmptyListOpensNothing) {
  source.busy = true;
  EXPECT_FALSE(edit->LoadContracts(source));
  EXPECT_EQ(edit->ContractPanel()->Contracts()->Model().GetRowCount(), 12);
  edit->SetContractData(transport::CxDataSet());
  EXPECT_EQ(edit->ContractPanel()->Contracts()->Model().GetRowCount(), 0);
  EXPECT_EQ(edit->VarietyPanel()->Varieties()->GetVarietyCount(), 0);
  Type("c");
  EXPECT_EQ(edit->State(), PanelState::kNone);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->State(), PanelState::kNone);
}

}  // namespace
