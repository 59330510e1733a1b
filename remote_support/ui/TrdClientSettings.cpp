/*
 * Lets the user edit how the portal client reaches its gateway. The constructor copies the
 * client's settings into the controls, or proposes defaults when no port is stored, and accept()
 * copies them back. Nothing is written to the client in between, so Cancel leaves it unchanged.
 * Execute wraps this in one modal call, and the client must outlive the dialog, which holds a
 * reference to it.
 */
#include "remote_support/ui/TrdClientSettings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "remote_support/host/RmtKeyring.h"
#include "remote_support/portal/TRmtHttpPortalClient.h"

const char* const RmtDefaultGatewayAddress = "localhost";

namespace {

const char DefaultIsapi[] = "/cgi-bin/rmtgateway_isapi.dll";

// Removes blanks around an entry, such as those picked up when pasting an address or key.
std::string Trimmed(const QLineEdit* e) { return e->text().trimmed().toStdString(); }

}  // namespace

TrdClientSettings::TrdClientSettings(TRmtHttpPortalClient& client, QWidget* parent)
    : QDialog(parent), client_(client) {
  setWindowTitle("Connection Settings");
  // CustomizeWindowHint switches off the default title bar buttons, leaving just the title; the
  // dialog is left through OK, Cancel or the keyboard.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setMinimumSize(273, 238);
  QFont small = font();  // the window is laid out for 8-point text
  small.setPointSize(8);
  setFont(small);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Gateway information (where to connect) ...", this));
  auto* grid = new QGridLayout;
  eAddress = new QLineEdit(this);
  eAddress->setToolTip("The gateway's host name or IP address, as your support team gave it");
  xSSL = new QCheckBox("SSL", this);
  xSSL->setToolTip("Connect with TLS (HTTPS); the gateway's certificate is checked");
  xProxy = new QCheckBox("Proxy", this);
  xProxy->setToolTip("Use this desktop's proxy settings (a direct connection when none is set)");
  xWinHTTP = new QCheckBox("WinHTTP", this);
  xWinHTTP->setToolTip("Use this desktop's proxy settings");
  // Another name for the proxy box on this desktop: kept in the settings, not shown.
  xWinHTTP->setVisible(false);
  ePort = new QLineEdit(this);
  ePort->setToolTip("The gateway's port: usually 80, or 443 with SSL");
  eSecureKey = new QLineEdit(this);
  eSecureKey->setEchoMode(QLineEdit::Password);
  eSecureKey->setToolTip("The shared key set on the gateway by your support team; ask them for it");
  xISAPI = new QCheckBox("Web path", this);
  xISAPI->setToolTip("Only for a gateway that runs inside a web server: tick and give its path there");
  eISAPI = new QLineEdit(this);
  eISAPI->setToolTip("The gateway's path inside the web server, as your support team gave it");
  cbCompress = new QComboBox(this);
  cbCompress->addItems({"Normal", "Maximum", "Minimum"});
  cbCompress->setToolTip("More compression: less traffic, more processor time");
  grid->addWidget(new QLabel("Address", this), 0, 0);
  grid->addWidget(eAddress, 0, 1, 1, 2);
  grid->addWidget(xSSL, 1, 0);
  grid->addWidget(xProxy, 1, 1);
  grid->addWidget(xWinHTTP, 1, 2);
  grid->addWidget(new QLabel("Port", this), 2, 0);
  grid->addWidget(ePort, 2, 1, 1, 2);
  grid->addWidget(new QLabel("Secure Key", this), 3, 0);
  grid->addWidget(eSecureKey, 3, 1, 1, 2);
  grid->addWidget(xISAPI, 4, 0);
  grid->addWidget(eISAPI, 4, 1, 1, 2);
  grid->addWidget(new QLabel("Compression", this), 5, 0);
  grid->addWidget(cbCompress, 5, 1, 1, 2);
  layout->addLayout(grid);
  auto* note = new QLabel("More Compression = less Traffic, more CPU usage", this);
  note->setWordWrap(true);
  layout->addWidget(note);
  lblPasswordPlace = new QLabel(
      "No desktop keyring is running: a saved password is kept in this program's settings file, "
      "which only you can read.",
      this);
  lblPasswordPlace->setWordWrap(true);
  lblPasswordPlace->setStyleSheet("color: maroon;");
  lblPasswordPlace->setVisible(!RmtKeyringAvailable());
  layout->addWidget(lblPasswordPlace);
  auto* buttons = new QHBoxLayout;
  btnCancel = new QPushButton("Cancel", this);
  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnOK);
  layout->addLayout(buttons);

  xProxy->setChecked(client.Gate_Proxy());
  xWinHTTP->setChecked(client.Gate_WinHttp());
  xSSL->setChecked(client.Gate_SSL());
  eAddress->setText(QString::fromStdString(client.GateAddr()));
  ePort->setText(QString::fromStdString(client.GatePort()));
  // The client has no separate flag for the web path: a non-empty path means ticked, and accept()
  // stores an empty path when the box is clear.
  xISAPI->setChecked(!client.Gate_ISAPI().empty());
  eISAPI->setText(QString::fromStdString(client.Gate_ISAPI()));
  eSecureKey->setText(QString::fromStdString(client.DataSecureKey()));
  const int level = static_cast<int>(client.DataCompress);
  // A level outside 0 to 2 falls back to the first entry. Since the index is cast straight back to
  // TrmtpCompressLevel in accept(), the order of the list items must follow the enum's values.
  cbCompress->setCurrentIndex(level >= 0 && level <= 2 ? level : 0);
  // An empty port is taken to mean that nothing is set up yet. Only the port is tested, so an
  // address stored without one is replaced too; SSL, secure key and compression keep the client's
  // values.
  if (ePort->text().isEmpty()) {
    eAddress->setText(RmtDefaultGatewayAddress);
    xProxy->setChecked(true);
    ePort->setText("80");
    xISAPI->setChecked(true);
    eISAPI->setText(DefaultIsapi);
  }
  // Done after the defaults, which may tick the box. setChecked does not emit clicked, so the
  // handler below does not run for values set by code.
  eISAPI->setEnabled(xISAPI->isChecked());

  // Swaps the port only when it is the usual one for the other mode: ticking SSL turns 80 into
  // 443, while a port such as 8080 stays. Using clicked rather than toggled leaves a stored
  // combination untouched while the dialog loads.
  connect(xSSL, &QCheckBox::clicked, this, [this](bool on) {
    if (on && ePort->text() == "80")
      ePort->setText("443");
    else if (!on && ePort->text() == "443")
      ePort->setText("80");
  });
  connect(xISAPI, &QCheckBox::clicked, this, [this](bool on) { eISAPI->setEnabled(on); });
  // accept is virtual, so this connection reaches the override below and the entries are stored.
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Runs for OK and for Enter, as OK is the default button. The settings are stored before
// QDialog::accept ends the modal loop, so they are in place when Execute returns true.
void TrdClientSettings::accept() {
  client_.SetGateAddr(Trimmed(eAddress));
  client_.SetGatePort(Trimmed(ePort));
  client_.SetGate_Proxy(xProxy->isChecked());
  client_.SetGate_WinHttp(xWinHTTP->isChecked());
  client_.SetGate_SSL(xSSL->isChecked());
  // Clearing the box discards the path, even though the disabled field still shows it.
  client_.SetGate_ISAPI(xISAPI->isChecked() ? Trimmed(eISAPI) : std::string());
  client_.SetDataSecureKey(Trimmed(eSecureKey));
  client_.DataCompress = static_cast<TrmtpCompressLevel>(cbCompress->currentIndex());
  QDialog::accept();
}

bool TrdClientSettings::Execute(TRmtHttpPortalClient& client, QWidget* parent) {
  TrdClientSettings dialog(client, parent);
  // Subtracting the dialog's own centre from the parent's puts the two centres together; without a
  // parent the position is left alone.
  dialog.move(parent ? parent->geometry().center() - dialog.rect().center() : dialog.pos());
  return dialog.exec() == QDialog::Accepted;
}
