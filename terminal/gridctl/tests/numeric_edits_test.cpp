/*
 * Drives a lots edit and a price edit placed on a recording panel. The lots edit keeps any text
 * typed or pasted into it, and its spin button sits at its right edge and follows it when it
 * moves. Holding the spin button steps the value faster and faster up to the bound, and stepping
 * stops on release. The price edit limits the decimals to those of its tick and steps by the tick.
 * A spin button without an owner notifies its parent, and an edit built without a context menu
 * shows none.
 */
#include "gridctl/views/numeric_edits.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QTest>

#include "grid_test_support.h"

namespace {

using gridctl::CTqEdit;
using gridctl::CTqEditPrice;
using gridctl::testing::Mouse;
using gridctl::testing::RecordingOwner;

class NumericEditsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lots = new CTqEdit(&panel);
    lots->setGeometry(20, 20, 80, 22);
    price = new CTqEditPrice(&panel);
    price->setGeometry(20, 60, 80, 22);
    ASSERT_TRUE(gridctl::testing::ShowActive(panel));
  }
  RecordingOwner panel;
  CTqEdit* lots = nullptr;
  CTqEditPrice* price = nullptr;
};

// Lots typed or pasted stay as they are: no character is dropped, so no
// other number stands in the edit than the one given.
TEST_F(NumericEditsTest, ALotEditKeepsWhatIsTypedOrPasted) {
  // The arguments are the lower bound, upper bound and step; the edit gets its spin button only
  // when this succeeds.
  ASSERT_TRUE(lots->CreateSpinButton(gridctl::kLotsLower, gridctl::kLotsUpper, 1));
  const gridctl::CTqSpinButtonCtrl* spin = lots->SpinButton();
  ASSERT_NE(spin, nullptr);
  // The edit spans x 20 to 100, so the spin button starts at its right edge, one pixel higher and
  // one taller.
  EXPECT_EQ(spin->geometry(), QRect(100, 19, 14, 23));
  lots->setFocus();
  // Each text is typed over a selection and then pasted over one; it must come out unchanged
  // either way.
  for (const char* typed : {"1.5", "2e1", "-2", "1,5", "123456"}) {
    lots->selectAll();
    QTest::keyClicks(lots, typed);
    EXPECT_EQ(lots->text(), typed);
    lots->selectAll();
    QApplication::clipboard()->setText(typed);
    lots->paste();
    EXPECT_EQ(lots->text(), typed) << "pasted";
  }
  lots->selectAll();
  QTest::keyClicks(lots, "7");  // typed over the selection
  EXPECT_EQ(lots->text(), "7");
  // Typing does not mark a lots edit changed; a spin step does, as shown in the next test.
  EXPECT_FALSE(lots->Changed());
  lots->move(30, 20);
  // Moving the edit 10 px right moves the spin button from 100 to 110.
  EXPECT_EQ(lots->SpinButton()->geometry().left(), 110);
}

TEST_F(NumericEditsTest, AHeldSpinStepsFasterAndStopsAtTheBound) {
  ASSERT_TRUE(lots->CreateSpinButton(1, 20, 1));
  lots->setText("1");
  gridctl::CTqSpinButtonCtrl* spin = lots->SpinButton();
  // A point 3 px from the top lies in the upper half, which steps up.
  const QPoint upper = spin->mapToGlobal(QPoint(7, 3));
  Mouse(QTest::MousePress, &panel, upper);
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return lots->text() == "2"; }));
  EXPECT_TRUE(lots->Changed());
  // After a step, the cursor sits at the end of the new text.
  EXPECT_EQ(lots->cursorPosition(), 1);
  // Held on, the steps come faster until the bound of 20.
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return lots->text() == "20"; }));
  // Held 100 ms longer at the bound, the value stays at 20.
  QTest::qWait(100);
  EXPECT_EQ(lots->text(), "20");
  Mouse(QTest::MouseRelease, &panel, upper);
  const QPoint lower = spin->mapToGlobal(QPoint(7, spin->height() - 3));
  Mouse(QTest::MousePress, &panel, lower);
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return lots->text() == "19"; }));
  Mouse(QTest::MouseRelease, &panel, lower);
  QTest::qWait(300);
  EXPECT_EQ(lots->text(), "19");  // released: no more steps
}

TEST_F(NumericEditsTest, APriceEditTakesTheTicksDecimalsAndStepsByTheTick) {
  ASSERT_TRUE(price->SetPriceTick(0.2));
  price->setFocus();
  QTest::keyClicks(price, "-12.34");
  // The minus is refused, and a tick of 0.2 allows one decimal, so the 4 is refused too.
  EXPECT_EQ(price->text(), "12.3");
  EXPECT_TRUE(price->Changed());
  price->StepUp();
  // Stepping up adds the tick: 12.3 + 0.2 = 12.5.
  EXPECT_EQ(price->text(), "12.5");
  // A nickel price of six digits fits.
  price->setText("");
  QTest::keyClicks(price, "125600");
  EXPECT_EQ(price->text(), "125600");
  price->SetPriceTick(1);
  // With a whole tick, a step down gives 125600 - 1 = 125599.
  price->StepDown();
  EXPECT_EQ(price->text(), "125599");
  ui::testing::SaveScreenshot(&panel, "numeric_edits");
}

TEST_F(NumericEditsTest, ASpinWithoutOwnerTellsItsParent) {
  auto* spin = new gridctl::CTqSpinButtonCtrl(&panel);
  // No owner is set, so the press in the lower half is reported to the panel, with code -1 and the
  // spin button as sender.
  spin->Create(QRect(200, 20, 14, 22));
  Mouse(QTest::MousePress, &panel, spin->mapToGlobal(QPoint(7, 18)));
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return !panel.notices.empty(); }));
  Mouse(QTest::MouseRelease, &panel, spin->mapToGlobal(QPoint(7, 18)));
  EXPECT_EQ(panel.notices.front().code, -1);
  EXPECT_EQ(panel.notices.front().sender, spin);
}

TEST(NoContextMenuEdit, ShowsNoMenu) {
  gridctl::CTqNoContextMenuBCGPEdit edit;
  edit.show();
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), edit.mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(&edit, &event);
  // The edit accepts the event itself, and no popup opens.
  EXPECT_TRUE(event.isAccepted());
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

}  // namespace
