// "系统设置": the hide hot key and the alert sounds.
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QRegion>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/views/settings_pages.h"
#include "ui/gbk_text.h"
#include "ui/registry_store.h"
#include "ui/sound_service.h"

namespace shell {
namespace {

// The key under which the sound grid's layout is loaded and saved.
constexpr const char* kSystemGridState = "StateSysSetSysParam";
// Column 0 holds the event name; these are the other two columns.
constexpr int kPathColumn = 1;
constexpr int kListenColumn = 2;

// The browse button at the right end of a path cell. Only the button takes
// the mouse: the rest of the cell stays the grid's, to select and edit.
class CTQFileItem : public QWidget {
 public:
  CTQFileItem(QWidget* parent, std::function<void()> browse) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch pushes the button to the right end of the cell.
    layout->addStretch(1);
    button_ = new QToolButton(this);
    button_->setText("...");
    button_->setObjectName("browse");
    layout->addWidget(button_);
    connect(button_, &QToolButton::clicked, this, std::move(browse));
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // activate() lays the button out at the new size now, so its geometry is current before it
    // becomes the mask.
    layout()->activate();
    setMask(QRegion(button_->geometry()));
  }

 private:
  QToolButton* button_;
};

}  // namespace

int VirtualKeyOfQtKey(int key) {
  // Letters and digits keep Qt's key values, which equal their ASCII codes. F keys count up from
  // 0x70, so F5 gives 0x70 + 4 = 0x74. A result of 0 means the key has no code.
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return key;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    default: return 0;
  }
}

CKeyAssign::CKeyAssign(QWidget* parent) : QLineEdit(parent) {
  // Read-only, so key presses never type text. keyPressEvent builds the whole text itself.
  setReadOnly(true);
  setContextMenuPolicy(Qt::NoContextMenu);
}

void CKeyAssign::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const int virtualKey = VirtualKeyOfQtKey(key);
  // Modifier keys alone, and keys without a code, change nothing; Tab still
  // moves on.
  if (virtualKey == 0) {
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) QLineEdit::keyPressEvent(event);
    return;
  }
  std::string text;
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  if (modifiers & Qt::ControlModifier) text += "Ctrl+";
  if (modifiers & Qt::ShiftModifier) text += "Shift+";
  if (modifiers & Qt::AltModifier) text += "Alt+";
  // Modifiers are written in the fixed order Ctrl, Shift, Alt, then the key's own name without
  // modifiers. Ctrl with Shift and F5 reads "Ctrl+Shift+F5".
  text += ui::ToGbk(QKeySequence(key).toString(QKeySequence::PortableText));
  // The code is kept with the text, and ReadRecord stores both together.
  virtualKey_ = virtualKey;
  setText(ui::FromGbk(text));
  event->accept();
}

CTQSysSetSysParam::CTQSysSetSysParam(QWidget* parent, client::ConfigRegistry& registry,
                                     const SettingsPageContext& context)
    : SettingsPageBase(parent, registry, "CTQSysSetSysParam"), context_(context) {
  auto* layout = new QVBoxLayout(this);
  auto* hotKeyBox = new QGroupBox(ui::FromGbk("隐身热键"), this);
  auto* hotKeyLayout = new QHBoxLayout(hotKeyBox);
  useHotKey_ = new QCheckBox(ui::FromGbk("使用隐身热键"), hotKeyBox);
  ui::SetControlId(useHotKey_, 1158);
  hotKey_ = new CKeyAssign(hotKeyBox);
  ui::SetControlId(hotKey_, 1160);
  hotKeyLayout->addWidget(useHotKey_);
  hotKeyLayout->addWidget(hotKey_, 1);
  layout->addWidget(hotKeyBox);

  auto* voiceBox = new QGroupBox(ui::FromGbk("提示音"), this);
  auto* voiceLayout = new QHBoxLayout(voiceBox);
  const char* voiceLabels[] = {"不用", "PC喇叭", "多媒体喇叭"};
  for (int i = 0; i < 3; ++i) {
    QRadioButton* radio = new QRadioButton(ui::FromGbk(voiceLabels[i]), voiceBox);
    ui::SetControlId(radio, 1161 + i);
    voice_[static_cast<std::size_t>(i)] = radio;
    voiceLayout->addWidget(radio);
    connect(radio, &QRadioButton::clicked, this, [this] { ApplyVoiceChoice(); });
  }
  voiceLayout->addStretch(1);
  layout->addWidget(voiceBox);

  ui::InsertGridColumns(rows_,
                        {ui::ColumnSpec("类型", 100, ui::kAlignLeft), ui::ColumnSpec("路径", 300, ui::kAlignLeft),
                         ui::ColumnSpec("试听", 50, ui::kAlignCentre)});
  grid_ = new ui::CTQGridCtrl(rows_, this);
  ui::SetControlId(grid_, 1200);
  // The saved column layout is loaded here and saved in the destructor, only when a layout store
  // is given.
  if (context_.layouts != nullptr) grid_->LoadState(*context_.layouts, kSystemGridState);
  layout->addWidget(grid_, 1);

  OpenArea("SyssetSysParam");
  OpenArea("SyssetSysParamVoiceSet");
  // Called after the areas are shown, so the grid's visibility and voiceChoice_ match the loaded
  // radio.
  ApplyVoiceChoice();
}

CTQSysSetSysParam::~CTQSysSetSysParam() {
  if (context_.layouts != nullptr) grid_->SaveState(*context_.layouts, kSystemGridState);
}

void CTQSysSetSysParam::ApplyVoiceChoice() {
  // When no radio is checked, voiceChoice_ keeps its last value. The sound grid shows only for the
  // third choice.
  if (voice_[0]->isChecked()) voiceChoice_ = 0;
  if (voice_[1]->isChecked()) voiceChoice_ = 1;
  if (voice_[2]->isChecked()) voiceChoice_ = 2;
  grid_->setVisible(voice_[2]->isChecked());
}

void CTQSysSetSysParam::ShowRecord(const HotKeySettings& record) {
  useHotKey_->setChecked(record.use != 0);
  hotKey_->setText(ui::FromGbk(FieldText(record.text)));
}

void CTQSysSetSysParam::ReadRecord(HotKeySettings& record) {
  record.use = useHotKey_->isChecked() ? 1 : 0;
  const std::string text = ui::ToGbk(hotKey_->text());
  // use is always written. Text, key and modifiers are written only when the text changed, so an
  // untouched text keeps the stored key, which this edit learns only from a key press.
  if (text == FieldText(record.text)) return;
  SetField(record.text, text);
  record.virtualKey = static_cast<std::uint16_t>(hotKey_->VirtualKey());
  record.modifiers = HotKeyModifiersOfText(text);
}

void CTQSysSetSysParam::ShowRecord(const VoiceSettings& record) {
  // A voice type outside 0–2 leaves the radios as they were.
  if (record.voiceType >= 0 && record.voiceType <= 2) {
    voice_[static_cast<std::size_t>(record.voiceType)]->setChecked(true);
  }
  // Rows are rebuilt from the record, and each row gets its own listen button and browse widget.
  rows_.RemoveAllRows();
  for (const VoiceItem& item : record.items) {
    ui::GridRow row = ui::CreateGridRow(rows_);
    row.SetText(0, FieldText(item.eventName));
    row.SetText(kPathColumn, FieldText(item.soundFile));
    row.SetEditable(kPathColumn, true);
    row.SetText(kListenColumn, "试听");
    const ui::RowId id = rows_.AddRow(std::move(row));
    // The buttons find their row by its id: a sort moves it.
    const int position = rows_.ShownPositionOf(id);
    auto* listen = new QPushButton(ui::FromGbk("试听"));
    listen->setObjectName("listen");
    listen->setAutoDefault(false);
    connect(listen, &QPushButton::clicked, this, [this, id] { PlayRow(rows_.ShownPositionOf(id)); });
    // The widgets go at the row's position when added, while the handlers look the position up
    // again at click time.
    grid_->setIndexWidget(grid_->model()->index(position, kListenColumn), listen);
    grid_->setIndexWidget(grid_->model()->index(position, kPathColumn),
                          new CTQFileItem(nullptr, [this, id] { BrowseSoundFile(rows_.ShownPositionOf(id)); }));
  }
}

void CTQSysSetSysParam::ReadRecord(VoiceSettings& record) {
  // For each shown row, the path goes into every item whose event name matches. Shown rows with no
  // matching item are ignored.
  record.voiceType = voiceChoice_;
  for (int position = 0; position < rows_.ShownRowCount(); ++position) {
    const std::string_view name = rows_.ShownText(position, 0);
    for (VoiceItem& item : record.items) {
      if (FieldText(item.eventName) == name) SetField(item.soundFile, rows_.ShownText(position, kPathColumn));
    }
  }
}

void CTQSysSetSysParam::BrowseSoundFile(int row) {
  // A position outside the shown rows does nothing.
  if (row < 0 || row >= rows_.ShownRowCount()) return;
  QFileDialog dialog(this, QString(), QString(), "Wav Files (*.wav);;All Files (*.*)");
  dialog.setObjectName("soundFileDialog");
  // Non-native and read-only, taking only an existing file; a cancel or an empty choice leaves the
  // cell unchanged.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ReadOnly);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // Stored as the user's edit of the cell would be.
  grid_->model()->setData(grid_->model()->index(row, kPathColumn), dialog.selectedFiles().front(), Qt::EditRole);
}

void CTQSysSetSysParam::PlayRow(int row) {
  // Without a sound service, or for a row out of range, nothing plays. The path is read as the
  // cell shows it now.
  if (context_.sounds == nullptr || row < 0 || row >= rows_.ShownRowCount()) return;
  context_.sounds->PlayFile(std::string(rows_.ShownText(row, kPathColumn)));
}

}  // namespace shell
