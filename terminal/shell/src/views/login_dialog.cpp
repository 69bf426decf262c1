/*
 * The login dialog takes the account, the password in its own edit, the role, a verification code
 * drawn in a clickable picture, and a gateway chosen from the trader-server records. The shell
 * settings are bound to its fields while it lives. They are written back and saved only after a
 * successful login. SubmitLogin judges the input; its outcome decides between a warning with a
 * fresh code and accepting the dialog. The gateway list is rebuilt from the records at start and
 * after the settings opener returns.
 */
#include "shell/views/login_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "program_title.h"
#include "shell/views/keypad_dialog.h"
#include "ui/colours_fonts.h"
#include "ui/gbk_text.h"
#include "ui/message_box.h"

namespace shell {
namespace {

using ui::Numbered;

// The verification code on a noisy grey ground; a click draws a new code.
class CodePicture : public QWidget {
 public:
  // Keeps a reference to the dialog's code rather than a copy, so a repaint after NewCode draws
  // the new code.
  CodePicture(QWidget* parent, const std::string& code, std::function<void()> clicked)
      : QWidget(parent), code_(code), clicked_(std::move(clicked)) {
    setFixedSize(80, 28);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(200, 200, 200));
    painter.setFont(ui::FontOf("宋体", 14));
    painter.drawText(rect().adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, ui::FromGbk(code_));
    // For 80 x 28 the 300 noise points fall in x 0..79 and y 0..27, in random colours. The max
    // with 0 keeps the ranges valid for a widget of no size.
    std::uniform_int_distribution<int> x(0, std::max(0, width() - 1)), y(0, std::max(0, height() - 1)), c(0, 254);
    for (int i = 0; i < 300; ++i) {
      painter.setPen(QColor(c(ShellRandom()), c(ShellRandom()), c(ShellRandom())));
      painter.drawPoint(x(ShellRandom()), y(ShellRandom()));
    }
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) clicked_();
  }

 private:
  const std::string& code_;
  std::function<void()> clicked_;
};

// Selects the item whose text matches exactly; with no match the current selection stays.
void SelectText(QComboBox* combo, const std::string& text) {
  const int index = combo->findText(ui::FromGbk(text), Qt::MatchExactly);
  if (index >= 0) combo->setCurrentIndex(index);
}

std::string SelectedText(const QComboBox* combo) { return ui::ToGbk(combo->currentText()); }

}  // namespace

// Each control gets its number through Numbered. The account edit is limited to kLoginTextMax
// characters, the same limit given to the password control.
CTQLoginDialog::CTQLoginDialog(QWidget* parent, ShellSettings& settings, client::ConfigRegistry& registry,
                               LoginServices services, SettingsOpener openSettings)
    : ui::CTQDialog(parent, 130, "客户登录"),
      settings_(settings),
      services_(std::move(services)),
      openSettings_(std::move(openSettings)),
      customerNo_(Numbered(new QLineEdit(this), 1000)),
      password_(new CTQEditPassword(this, 1002, kLoginTextMax)),
      role_(Numbered(new QComboBox(this), 1001)),
      codeKind_(Numbered(new QComboBox(this), 1004)),
      codeEdit_(Numbered(new QLineEdit(this), 1005)),
      codePicture_(Numbered(new CodePicture(this, code_, [this] { NewCode(); }), 1165)),
      gateway_(Numbered(new QComboBox(this), 1168)),
      autoSelect_(Numbered(new QCheckBox(ui::FromGbk("自动选择"), this), 1169)),
      saveUser_(Numbered(new QCheckBox(ui::FromGbk("记住账号"), this), 1003)) {
  setObjectName("CTQLoginDialog");
  customerNo_->setMaxLength(static_cast<int>(kLoginTextMax));
  role_->addItem(ui::FromGbk(kTradingRoleText));
  role_->addItem(ui::FromGbk(kManagementRoleText));
  codeKind_->addItem(ui::FromGbk(kCodeKindText));
  auto* settingsButton = Numbered(new QPushButton(ui::FromGbk("配置"), this), 1083);
  auto* loginButton = Numbered(new QPushButton(ui::FromGbk("登录"), this), 1084);
  // With auto-default off, neither button becomes the dialog's default button when it takes the
  // focus.
  settingsButton->setAutoDefault(false);
  loginButton->setAutoDefault(false);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(8);
  int row = 0;
  // Each call puts its label in column 0 and its control in column 1 of the next row. The
  // code-kind combo takes the label's place in the code row.
  const auto addRow = [&](QWidget* label, QWidget* control) {
    grid->addWidget(label, row, 0);
    grid->addWidget(control, row++, 1);
  };
  addRow(new QLabel(ui::FromGbk("账号"), this), customerNo_);
  addRow(new QLabel(ui::FromGbk("密码"), this), password_);
  addRow(new QLabel(ui::FromGbk("角色"), this), role_);
  auto* codeRow = new QWidget(this);
  auto* codeLayout = new QHBoxLayout(codeRow);
  codeLayout->setContentsMargins(0, 0, 0, 0);
  codeLayout->addWidget(codeEdit_, 1);
  codeLayout->addWidget(codePicture_);
  addRow(codeKind_, codeRow);
  addRow(new QLabel(ui::FromGbk("网关"), this), gateway_);
  auto* checks = new QHBoxLayout;
  checks->addWidget(autoSelect_);
  checks->addSpacing(12);
  checks->addWidget(saveUser_);
  checks->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(settingsButton);
  buttons->addStretch();
  buttons->addWidget(loginButton);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->addLayout(grid);
  layout->addLayout(checks);
  layout->addLayout(buttons);

  // Enter walks the fields: after the last of them it reaches "登录" before
  // "配置", so that a trader who types the code and goes on with Enter logs in.
  setTabOrder(saveUser_, loginButton);
  setTabOrder(loginButton, settingsButton);

  QObject::connect(loginButton, &QPushButton::clicked, this, [this] { OnLogin(); });
  QObject::connect(settingsButton, &QPushButton::clicked, this, [this] {
    // The gateways are listed again, so changes made to the trader-server records through the
    // settings show in the combo.
    openSettings_(this, "设置", 1);
    FillGateways();
  });

  // The settings are registered and loaded before the gateways are listed from settings_.records.
  // The page is bound and filled from the settings only after the combos have their items.
  NewCode();
  settings_.RegisterAndLoad(registry);
  FillGateways();
  settings_.login.BindPage(this);
  settings_.login.ToPage();
  // With no account filled in, the cursor starts in the account field; otherwise it starts in the
  // password.
  Focus(customerNo_->text().isEmpty() ? LoginField::kCustomerNo : LoginField::kPassword);
  // A gateways' file that could not be used leaves the list as the
  // defaults have it: the user is told which file and why as the dialog
  // shows, not only once "登录" finds no gateway.
  if (const std::string fault = services_.gatewayFileFault ? services_.gatewayFileFault() : ""; !fault.empty()) {
    QTimer::singleShot(0, this,
                       [this, fault] { ui::ShowMessageBox(this, fault, kProgramTitle, ui::BoxIcon::kWarning); });
  }
}

// Unbinds the page so the login settings keep no pointer to the dialog once it is gone.
CTQLoginDialog::~CTQLoginDialog() { settings_.login.BindPage(nullptr); }

// A new picture asks for its own code: what was typed for the old one goes.
void CTQLoginDialog::NewCode() {
  code_ = MakeVerificationCode(ShellRandom());
  codeEdit_->clear();
  codePicture_->update();
}

// Lists the stored gateways in order and selects the first. An empty record list leaves the combo
// with no items and no selection.
void CTQLoginDialog::FillGateways() {
  gateway_->clear();
  for (const TraderServerRecord& row : settings_.records.traderServers.gateways) {
    gateway_->addItem(ui::FromGbk(trader_server::Name(row)));
  }
  if (gateway_->count() > 0) gateway_->setCurrentIndex(0);
}

void CTQLoginDialog::Focus(LoginField field) {
  switch (field) {
    case LoginField::kCustomerNo: customerNo_->setFocus(); break;
    case LoginField::kPassword: password_->Edit()->setFocus(); break;
    case LoginField::kCode: codeEdit_->setFocus(); break;
    case LoginField::kGateway: gateway_->setFocus(); break;
    case LoginField::kNone: break;
  }
}

// On every failure outcome the message is shown, the cursor moves to the field the result names,
// and a fresh code is drawn, so a code cannot be tried twice. Only on success are the page's
// values taken into the settings and saved before accepting.
void CTQLoginDialog::OnLogin() {
  // The code typed and the code drawn, code_, are both passed to SubmitLogin.
  const LoginInput input{CustomerNoText(), password_->Text(), ui::ToGbk(codeEdit_->text()), GatewayText(), RoleText()};
  const LoginResult result = SubmitLogin(input, code_, settings_.records.traderServers, services_);
  switch (result.outcome) {
    case LoginOutcome::kUnknownGateway:
    case LoginOutcome::kInputRejected:
    case LoginOutcome::kRefused:
      ui::ShowMessageBox(this, result.message, kProgramTitle, ui::BoxIcon::kWarning);
      Focus(result.focus);
      NewCode();
      return;
    case LoginOutcome::kLoggedIn:
      settings_.login.FromPage();
      settings_.login.Save();
      accept();
      return;
  }
}

void CTQLoginDialog::SetRememberChecks(bool saveUser, bool autoSelectServer) {
  saveUser_->setChecked(saveUser);
  autoSelect_->setChecked(autoSelectServer);
}
void CTQLoginDialog::SetCustomerNo(const std::string& customerNo) { customerNo_->setText(ui::FromGbk(customerNo)); }
void CTQLoginDialog::SelectRoleText(const std::string& text) { SelectText(role_, text); }
void CTQLoginDialog::SelectGatewayText(const std::string& text) { SelectText(gateway_, text); }
bool CTQLoginDialog::SaveUserChecked() const { return saveUser_->isChecked(); }
bool CTQLoginDialog::AutoSelectChecked() const { return autoSelect_->isChecked(); }
std::string CTQLoginDialog::CustomerNoText() const { return ui::ToGbk(customerNo_->text()); }
std::string CTQLoginDialog::RoleText() const { return SelectedText(role_); }
// The stored name of the row chosen: a name that is no valid GBK would not
// read back from the list's text, and "登录" would find no gateway.
std::string CTQLoginDialog::GatewayText() const {
  // Example: with gateways A and B and the combo on index 1 showing B's item text, the name comes
  // from record 1 itself. If the index is out of range or the shown text differs from that item's,
  // the shown text is converted to GBK instead.
  const std::vector<TraderServerRecord>& gateways = settings_.records.traderServers.gateways;
  const int index = gateway_->currentIndex();
  if (index >= 0 && static_cast<std::size_t>(index) < gateways.size() &&
      gateway_->currentText() == gateway_->itemText(index)) {
    return std::string(trader_server::Name(gateways[static_cast<std::size_t>(index)]));
  }
  return SelectedText(gateway_);
}

}  // namespace shell
