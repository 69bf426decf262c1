/*
 * Qt dialogs for two account tasks. The check-in dialog takes a user name and password, validates
 * them with CheckCtpCheckIn and sends them through client::CheckInToCTP. The password-change
 * dialog picks a password kind, shows the rules fetched for it, validates three entries with
 * CheckPasswordChange and sends client::ChangePassword. Text passes between Qt strings and GBK
 * byte strings through ui::FromGbk and ui::ToGbk at every boundary. The check-in dialog writes the
 * automatic choice into LoginSettings on every toggle and saves it through LoginArea when the
 * dialog is destroyed.
 */
#include "shell/views/account_dialogs.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/management_operations.h"
#include "client/session_operations.h"
#include "program_title.h"
#include "transport/account_table.h"
#include "transport/field_text.h"
#include "ui/gbk_text.h"
#include "ui/message_box.h"

namespace shell {
namespace {

// Maximum length of both check-in edits.
constexpr int kCtpTextLength = 15;
// Maximum length of each of the three password edits.
constexpr std::size_t kPasswordLength = 8;

QPushButton* AddButton(QDialogButtonBox* buttons, int id, const char* text, QDialogButtonBox::ButtonRole role) {
  QPushButton* button = buttons->addButton(ui::FromGbk(text), role);
  ui::SetControlId(button, id);
  // Auto-default is off, so Enter in an edit does not click whichever button Qt would otherwise
  // make the default.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// --- CTP check-in

CTqCheckInToCTPDlg::CTqCheckInToCTPDlg(QWidget* parent, LoginArea& login, LoginSettings& settings)
    : ui::CTQDialog(parent, 173, "签入到CTP系统"),
      login_(login),
      settings_(settings),
      user_(new QLineEdit(this)),
      password_(new QLineEdit(this)),
      automatic_(new QCheckBox(ui::FromGbk("后台自动签到"), this)) {
  setObjectName("CTqCheckInToCTPDlg");
  ui::SetControlId(user_, 1243);
  ui::SetControlId(password_, 1246);
  ui::SetControlId(automatic_, 1242);
  user_->setMaxLength(kCtpTextLength);
  password_->setMaxLength(kCtpTextLength);
  password_->setEchoMode(QLineEdit::Password);
  automatic_->setChecked(settings_.autoCheckIn != 0);
  // settings_ changes at once on every toggle, even if the user then cancels.
  QObject::connect(automatic_, &QCheckBox::toggled, this, [this](bool on) { settings_.autoCheckIn = on ? 1 : 0; });
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(ui::FromGbk("CTP用户名"), this), 0, 0);
  grid->addWidget(user_, 0, 1);
  grid->addWidget(new QLabel(ui::FromGbk("CTP密码"), this), 1, 0);
  grid->addWidget(password_, 1, 1);
  grid->addWidget(automatic_, 2, 1);
  auto* buttons = new QDialogButtonBox(this);
  QObject::connect(AddButton(buttons, 1241, "签到", QDialogButtonBox::ActionRole), &QPushButton::clicked, this,
                   [this] { CheckIn(); });
  AddButton(buttons, 2, "取消", QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(buttons);
}

// Runs on accept and on cancel alike, so the last toggle is always saved.
CTqCheckInToCTPDlg::~CTqCheckInToCTPDlg() { login_.SaveAutoCheckIn(); }

void CTqCheckInToCTPDlg::CheckIn() {
  const std::string user = ui::ToGbk(user_->text());
  const std::string password = ui::ToGbk(password_->text());
  // A reported problem is shown, and no request is sent.
  if (const std::optional<std::string> problem = CheckCtpCheckIn(user, password)) {
    ui::ShowMessageBox(this, *problem, kProgramTitle);
    return;
  }
  std::string result;
  std::string message;
  // The user name is trimmed, but the password is sent as typed; the checkbox becomes "1" or "0".
  // The dialog closes only on success.
  if (client::CheckInToCTP(transport::TrimBlanks(user), password, automatic_->isChecked() ? "1" : "0", result,
                           message)) {
    accept();
  } else {
    ui::ShowMessageBox(this, message, kProgramTitle);
  }
}

// --- Password change

CTQChangePassword::CTQChangePassword(QWidget* parent, int role)
    : ui::CTQDialog(parent, 138, "修改密码"),
      role_(role),
      rules_([this](int kind, std::string& rules, std::string& message) {
        // A null answer returns false, leaving the query's message for the caller.
        const transport::RequestPtr answer = client::QueryPasswordRules(std::to_string(kind), message);
        if (answer == nullptr) return false;
        rules = PasswordRulesText(*answer);
        return true;
      }),
      kindLabel_(new QLabel(ui::FromGbk("密码类型"), this)),
      kinds_(new QComboBox(this)),
      old_(new CTQEditPassword(this, 1065, kPasswordLength)),
      new_(new CTQEditPassword(this, 1066, kPasswordLength)),
      confirmation_(new CTQEditPassword(this, 1067, kPasswordLength)),
      rulesText_(new QLabel(this)) {
  setObjectName("CTQChangePassword");
  ui::SetControlId(kindLabel_, 1222);
  ui::SetControlId(kinds_, 1064);
  ui::SetControlId(rulesText_, 1171);
  rulesText_->setMinimumSize(260, 60);
  rulesText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  rulesText_->setWordWrap(true);
  auto* grid = new QGridLayout;
  grid->addWidget(kindLabel_, 0, 0);
  grid->addWidget(kinds_, 0, 1);
  grid->addWidget(new QLabel(ui::FromGbk("原密码"), this), 1, 0);
  grid->addWidget(old_, 1, 1);
  grid->addWidget(new QLabel(ui::FromGbk("新密码"), this), 2, 0);
  grid->addWidget(new_, 2, 1);
  grid->addWidget(new QLabel(ui::FromGbk("确认密码"), this), 3, 0);
  grid->addWidget(confirmation_, 3, 1);
  grid->addWidget(rulesText_, 4, 0, 1, 2);
  auto* buttons = new QDialogButtonBox(this);
  QObject::connect(AddButton(buttons, 1081, "确定", QDialogButtonBox::ActionRole), &QPushButton::clicked, this,
                   [this] { Change(); });
  AddButton(buttons, 1172, "取消", QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(buttons);
  // A management login hides the kind selector and adds no items, so the combo's text stays empty.
  if (role_ == transport::kManagementLogin) {
    kindLabel_->hide();
    kinds_->hide();
  } else {
    for (const PasswordKind& kind : kPasswordKinds) kinds_->addItem(ui::FromGbk(kind.text));
    kinds_->setCurrentIndex(0);
  }
  // Rules are fetched once here. The change signal is connected only after setCurrentIndex(0), so
  // filling the combo does not trigger a second fetch.
  ShowRules();
  QObject::connect(kinds_, &QComboBox::currentIndexChanged, this, [this] { ShowRules(); });
}

// The kind is recovered from the combo's displayed text through PasswordKindOf.
int CTQChangePassword::ChosenKind() const { return PasswordKindOf(ui::ToGbk(kinds_->currentText())); }

void CTQChangePassword::ShowRules() {
  std::string failure;
  const std::string rules = rules_.FetchPasswordRules(ChosenKind(), failure);
  // The failure is shown, but the rules label is still set, possibly to empty text.
  if (!failure.empty()) ui::ShowMessageBox(this, failure, kProgramTitle);
  rulesText_->setText(ui::FromGbk(rules));
}

void CTQChangePassword::Change() {
  // A management login always uses kind 0.
  const int kind = role_ == transport::kManagementLogin ? 0 : ChosenKind();
  if (const std::optional<PasswordProblem> problem =
          CheckPasswordChange(old_->Text(), new_->Text(), confirmation_->Text(), role_, kind)) {
    ui::ShowMessageBox(this, problem->message, kProgramTitle);
    // Focus moves to the field the problem names; kUnchanged leaves focus where it is.
    switch (problem->focus) {
      case PasswordField::kOld: old_->setFocus(); break;
      case PasswordField::kNew: new_->setFocus(); break;
      case PasswordField::kConfirmation: confirmation_->setFocus(); break;
      case PasswordField::kUnchanged: break;
    }
    return;
  }
  std::string message;
  if (client::ChangePassword(old_->Text(), kind, new_->Text(), message)) {
    ui::ShowMessageBox(this, "修改成功！", kProgramTitle);
    // After success, all three fields are cleared and the dialog stays open.
    for (CTQEditPassword* edit : {old_, new_, confirmation_}) edit->SetText("");
  } else {
    ui::ShowMessageBox(this, message, kProgramTitle);
  }
  // Focus returns to the old-password field after both success and failure.
  old_->setFocus();
}

}  // namespace shell
