#include "shell/setup_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

#include "engine/engine_face.h"
#include "shell/entry_checks.h"
#include "shell/title_editor.h"

namespace vistrel {

namespace {

constexpr int kBitrateEntries = kBitrateLevels;
// A zero-based list index: 9 selects "Level 10 (highest)", which stands until Set_Bitrate_Write
// shows the recorder's level.
constexpr int kBitrateAtStart = 9;
// The title tab's position after the five tabs built before it, not its identifier; that is
// kSetupPageTitles.
constexpr int kTitleTabIndex = 5;
// The index of "Default" in the e-mail mode list, an entry that initSetupView adds when Logo() is
// 1.
constexpr int kSmtpModeDefault = 2;

// A tab's identifier, kept on its page widget.
constexpr const char* kTabId = "setupTabId";

// A max_length of 0 keeps Qt's own limit on the field.
QLineEdit* Field(QWidget* parent, int max_length = 0, bool secret = false) {
    auto* f = new QLineEdit(parent);
    if (max_length > 0) f->setMaxLength(max_length);
    if (secret) f->setEchoMode(QLineEdit::Password);  // passwords are never shown
    return f;
}

// Without focus the help text stays out of the Tab key's order, so the key moves between the input
// fields.
QPlainTextEdit* Memo(QWidget* parent, const QString& text) {
    auto* m = new QPlainTextEdit(parent);
    m->setReadOnly(true);
    m->setPlainText(text);
    m->setFocusPolicy(Qt::NoFocus);
    m->setMaximumHeight(150);
    return m;
}

// The identifier is stored on the page itself, so Selected_Tab and Select_Tab_Id do not depend on
// where the tab stands in the view.
QWidget* Tab(QTabWidget* view, const QString& title, int id) {
    auto* page = new QWidget(view);
    page->setProperty(kTabId, id);
    view->addTab(page, title);
    return page;
}

QString Record_Text(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Which page fills itself from a record type that arrived; both e-mail
// records fill the e-mail page, the first before the second.
struct Record_Fill {
    uint32_t type;
    void (Setup_Pages::*fill)();
};
constexpr Record_Fill kRecordFills[] = {
    {kSetupTypeBitrate, &Setup_Pages::Set_Bitrate_Write},
    {kSetupTypePppoe, &Setup_Pages::Set_PPPoE_Write},
    {kSetupTypeDdns, &Setup_Pages::Set_DDNS_Write},
    {kSetupTypeSmtp, &Setup_Pages::Set_SMTP_Write},
    {kSetupTypeSmtp2, &Setup_Pages::Set_SMTP_Write2},
};

}  // namespace

Setup_Pages::Setup_Pages(Engine& e, QWidget* parent) : QWidget(parent), e_(e) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    setupView = new QTabWidget(this);
    outer->addWidget(setupView, 1);
    Build_System_Tab();
    Build_Bitrate_Tab();
    Build_PPPoE_Tab();
    Build_DDNS_Tab();
    Build_SMTP_Tab();
    titleItem = Tab(setupView, "Title", kSetupPageTitles);
    title_editor = new Title_Editor(e_, *this, titleItem);
    (new QVBoxLayout(titleItem))->addWidget(title_editor);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    Apply_Btn = new QPushButton("&Apply", this);
    Clear_Btn = new QPushButton("C&lear", this);
    buttons->addWidget(Apply_Btn);
    buttons->addWidget(Clear_Btn);
    outer->addLayout(buttons);
    connect(Apply_Btn, &QPushButton::clicked, this, [this] { Button_Setup_Apply(); });
    connect(Clear_Btn, &QPushButton::clicked, this, [this] { Button_Setup_Clear(); });
    connect(setup_SMTP3, &QPushButton::clicked, this, [this] { Button_SMTP_TEST(); });
    connect(setup_SMTP_ComboBox, &QComboBox::currentIndexChanged, this,
            [this] { Smtp_Status_Change(); });
    connect(setupView, &QTabWidget::currentChanged, this,
            [this](int index) { tabView_didSelectTabViewItem(index); });
    show_alert = [this](const QString& title, const QString& text) {
        auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Wide enough for its title: a short text ("Setup Successful.") would
        // otherwise make a box whose title the window manager cuts short.
        const int title_width = box->fontMetrics().horizontalAdvance(title) + 120;
        box->setStyleSheet(QString("QLabel { min-width: %1px; }").arg(title_width));
        box->open();  // the tick keeps running while it is shown
    };
    title_editor->show_alert = [this](const QString& title, const QString& text) {
        if (show_alert) show_alert(title, text);
    };
}

void Setup_Pages::Build_System_Tab() {
    QWidget* page = Tab(setupView, "System", kSetupTabSystem);
    auto* form = new QFormLayout(page);
    // The loop goes over the addresses of the member pointers, so that it can store the new fields
    // in the members themselves.
    for (QLineEdit** f : {&setup_System_RemoteIP, &setup_System_RemotePORT, &setup_System_OS,
                          &setup_System_SN, &setup_System_B, &setup_System_N}) {
        *f = Field(page);
        (*f)->setReadOnly(true);
    }
    form->addRow("Remote address:", setup_System_RemoteIP);
    form->addRow("Remote port:", setup_System_RemotePORT);
    form->addRow("OS version:", setup_System_OS);
    form->addRow("Serial number:", setup_System_SN);
    form->addRow("Board:", setup_System_B);
    form->addRow("Model:", setup_System_N);
}

void Setup_Pages::Build_Bitrate_Tab() {
    QWidget* page = Tab(setupView, "Bitrate", kSetupPageBitrate);
    auto* form = new QFormLayout(page);
    setup_Bitrate_Memo = Memo(page, QString());
    setup_Bitrate_ComboBox = new QComboBox(page);
    // Index 0 becomes "Level 1 (lowest)", index 3 "Level 4" and index 9 "Level 10 (highest)". The
    // record and Apply use the index, one less than the number shown.
    for (int i = 0; i < kBitrateEntries; ++i) {
        setup_Bitrate_ComboBox->addItem(QString("Level %1%2")
                                            .arg(i + 1)
                                            .arg(i == 0                     ? " (lowest)"
                                                 : i == kBitrateEntries - 1 ? " (highest)"
                                                                            : ""));
    }
    form->addRow(setup_Bitrate_Memo);
    form->addRow("&Bitrate:", setup_Bitrate_ComboBox);
}

void Setup_Pages::Build_PPPoE_Tab() {
    QWidget* page = Tab(setupView, "PPPoE", kSetupPagePppoe);
    auto* form = new QFormLayout(page);
    setup_PPPoE_Memo = Memo(page, QString());
    setup_PPPoE_ComboBox = new QComboBox(page);
    // The index is the record's mode: 0 for OFF, 1 for ON.
    setup_PPPoE_ComboBox->addItems({"OFF", "ON"});
    // What fits the record: 31 characters and the terminating NUL.
    setup_PPPoE_UserName = Field(page, kPppoeTextSize - 1);
    setup_PPPoE_Password = Field(page, kPppoeTextSize - 1, true);
    form->addRow(setup_PPPoE_Memo);
    form->addRow("&PPPoE:", setup_PPPoE_ComboBox);
    form->addRow("&User Name:", setup_PPPoE_UserName);
    form->addRow("Pass&word:", setup_PPPoE_Password);
}

void Setup_Pages::Build_DDNS_Tab() {
    QWidget* page = Tab(setupView, "DDNS", kSetupPageDdns);
    auto* form = new QFormLayout(page);
    setup_DDNS_Memo = Memo(page, QString());
    // Left empty here, because the entries depend on the connected recorder; initSetupView fills
    // the list.
    setup_DDNS_ComboBox = new QComboBox(page);
    setup_DDNS_UserName = Field(page, kDdnsTextSize - 1);
    setup_DDNS_Password = Field(page, kDdnsTextSize - 1, true);
    setup_DDNS_HostName = Field(page, kDdnsHostSize - 1);
    // Kept as a member, unlike the other row labels of this page, because initSetupView changes
    // its text with the recorder's logo value.
    setup_DDNS_HostLabel = new QLabel("     DDNS Host Name :", page);
    setup_DDNS_HostLabel->setBuddy(setup_DDNS_HostName);
    form->addRow(setup_DDNS_Memo);
    form->addRow("&DDNS:", setup_DDNS_ComboBox);
    form->addRow("DDNS &User Name :", setup_DDNS_UserName);
    form->addRow("DDNS Pass&word :", setup_DDNS_Password);
    form->addRow(setup_DDNS_HostLabel, setup_DDNS_HostName);
}

void Setup_Pages::Build_SMTP_Tab() {
    QWidget* page = Tab(setupView, "E-mail", kSetupPageSmtp);
    auto* form = new QFormLayout(page);
    setup_SMTP_Memo = Memo(page, QString());
    setup_SMTP_ComboBox = new QComboBox(page);
    setup_SMTP_ComboBox2 = new QComboBox(page);
    setup_SMTP_Server = Field(page);
    setup_SMTP_Port = Field(page);
    setup_SMTP_User = Field(page);
    // The 0 sets no length limit; it is there to reach the argument that hides the text.
    setup_SMTP_Password = Field(page, 0, true);
    setup_SMTP_Check = new QCheckBox("E-mail with &snapshot", page);
    setup_SMTP_Email_S = Field(page);
    setup_SMTP_Email_R1 = Field(page);
    setup_SMTP_Email_R2 = Field(page);
    setup_SMTP_Email_R3 = Field(page);
    setup_SMTP_Subject = Field(page);
    setup_SMTP_Location = Field(page);
    setup_SMTP3 = new QPushButton("&Test", page);
    // These four labels are members so that Smtp_Look can recolour them together with their
    // fields.
    setup_SMTP_Server_label = new QLabel("SMTP Server :", page);
    setup_SMTP_Port_label = new QLabel("SMTP Port :", page);
    setup_SMTP_User_label = new QLabel("User Name :", page);
    setup_SMTP_Password_label = new QLabel("Password :", page);
    form->addRow(setup_SMTP_Memo);
    form->addRow("E-mail &mode:", setup_SMTP_ComboBox);
    form->addRow("&Interval:", setup_SMTP_ComboBox2);
    form->addRow(setup_SMTP_Server_label, setup_SMTP_Server);
    form->addRow(setup_SMTP_Port_label, setup_SMTP_Port);
    form->addRow(setup_SMTP_User_label, setup_SMTP_User);
    form->addRow(setup_SMTP_Password_label, setup_SMTP_Password);
    form->addRow(setup_SMTP_Check);
    form->addRow("Sender's Email :", setup_SMTP_Email_S);
    form->addRow("Receiver's Email 1 :", setup_SMTP_Email_R1);
    form->addRow("Receiver's Email 2 :", setup_SMTP_Email_R2);
    form->addRow("Receiver's Email 3 :", setup_SMTP_Email_R3);
    form->addRow("Subject :", setup_SMTP_Subject);
    form->addRow("Location :", setup_SMTP_Location);
    form->addRow(setup_SMTP3);
}

// Gives -1 when the view has no page; Apply and Clear then fall into their default case and do
// nothing.
int Setup_Pages::Selected_Tab() const {
    QWidget* page = setupView->currentWidget();
    return page == nullptr ? -1 : page->property(kTabId).toInt();
}

// An identifier without a tab, such as that of the title tab while it is removed, leaves the
// selection as it is. A real change runs tabView_didSelectTabViewItem like a click does.
void Setup_Pages::Select_Tab_Id(int id) {
    for (int i = 0; i < setupView->count(); ++i) {
        if (setupView->widget(i)->property(kTabId).toInt() == id) setupView->setCurrentIndex(i);
    }
}

void Setup_Pages::initSetupView() {
    const QSignalBlocker quiet(setupView);  // filling is not a tab selection
    setupView->setCurrentIndex(0);
    shown_tab_ = 0;
    if (setupView->count() == kTitleTabIndex)
        setupView->insertTab(kTitleTabIndex, titleItem, "Title");
    const Setup_Status status = Read_Setup_Status(e_);
    if (status.channels == 4) setupView->removeTab(kTitleTabIndex);

    const Setup_System_Info& system = status.system;
    setup_System_RemoteIP->setText(Record_Text(system.address));
    setup_System_RemotePORT->setText(QString::number(system.port));
    setup_System_OS->setText(Record_Text(system.os));
    setup_System_SN->setText(Record_Text(system.serial));
    setup_System_B->setText(Record_Text(system.board));
    setup_System_N->setText(Record_Text(system.model));

    setup_Bitrate_Memo->setPlainText(Bitrate_Help_Text());
    setup_Bitrate_ComboBox->setCurrentIndex(kBitrateAtStart);

    const Setup_PPPoE& pppoe = status.records.pppoe;
    setup_PPPoE_Memo->setPlainText(PPPoE_Help_Text());
    setup_PPPoE_ComboBox->setCurrentIndex(pppoe.mode);
    setup_PPPoE_UserName->setText(Record_Text(pppoe.user_name));
    setup_PPPoE_Password->setText(Record_Text(pppoe.password));

    const Setup_DDNS& ddns = status.records.ddns;
    setup_DDNS_UserName->setText(Record_Text(ddns.user_name));
    setup_DDNS_Password->setText(Record_Text(ddns.password));
    setup_DDNS_HostName->setText(Record_Text(ddns.host_name));
    {
        const QSignalBlocker q1(setup_SMTP_ComboBox);
        setup_DDNS_ComboBox->clear();
        setup_SMTP_ComboBox->clear();
        setup_SMTP_ComboBox2->clear();
        setup_SMTP_Check->setChecked(false);
        setup_DDNS_ComboBox->addItem("Disable");
        setup_SMTP_ComboBox->addItems({"OFF", "ON"});
        const bool brand = status.brand;
        setup_SMTP_Memo->setPlainText(SMTP_Help_Text(brand));
        setup_DDNS_Memo->setPlainText(DDNS_Help_Text(brand));
        if (brand) {
            setup_DDNS_ComboBox->addItem(kDdnsBrandService);
            setup_DDNS_HostLabel->setText("DDNS Domain Name : ");
            setup_SMTP_ComboBox->addItem("Default");
        } else {
            setup_DDNS_ComboBox->addItems({kDdnsFirstProvider, kDdnsSecondProvider});
            setup_DDNS_HostLabel->setText("     DDNS Host Name :");
        }
    }
    Start_Setup_Pages(e_);
    setup_DDNS_ComboBox->setCurrentIndex(0);
    for (int i = 0; i <= kSmtp2Max; ++i) setup_SMTP_ComboBox2->addItem(QString::asprintf("%d", i));
    setup_SMTP_ComboBox2->setCurrentIndex(0);
    title_editor->Show_Channels(status.channels);
}

void Setup_Pages::tabView_didSelectTabViewItem(int index) {
    if (setupView_enable == 0) {  // a title upload is running: the tab stays
        const QSignalBlocker quiet(setupView);
        setupView->setCurrentIndex(shown_tab_);
        return;
    }
    shown_tab_ = index;
    if (Read_Setup_Status(e_).channels == 0) return;
    const int id = Selected_Tab();
    Read_Settings(e_, id);
    if (id == kSetupPageSmtp) Smtp_Status_Change();
}

void Setup_Pages::Setup_Page_Step(int32_t setup_successful, int32_t flag) {
    const Setup_Notice notice = Setup_Notice_Of(setup_successful, flag);
    if (notice.confirmed && show_alert) show_alert("Setup Information", "Setup Successful.");
    for (const Record_Fill& row : kRecordFills) {
        if ((notice.records & row.type) != 0) (this->*row.fill)();
    }
    if (notice.titles) title_editor->Set_TITLE_Write();
    title_editor->Progress_Step();
}

void Setup_Pages::Set_Bitrate_Write() {
    const uint32_t level = Read_Setup_Status(e_).records.bitrate_level;
    setup_Bitrate_ComboBox->setCurrentIndex(level < kBitrateEntries ? static_cast<int>(level) : -1);
}

void Setup_Pages::Set_PPPoE_Write() {
    const Setup_PPPoE r = Read_Setup_Status(e_).records.pppoe;
    setup_PPPoE_ComboBox->setCurrentIndex(r.mode < 2 ? r.mode : -1);
    setup_PPPoE_UserName->setText(Record_Text(r.user_name));
    setup_PPPoE_Password->setText(Record_Text(r.password));
}

void Setup_Pages::Set_DDNS_Write() {
    const Setup_DDNS r = Read_Setup_Status(e_).records.ddns;
    setup_DDNS_UserName->setText(Record_Text(r.user_name));
    setup_DDNS_Password->setText(Record_Text(r.password));
    setup_DDNS_HostName->setText(Record_Text(r.host_name));
    setup_DDNS_ComboBox->setCurrentIndex(Ddns_Index_Shown(r.provider));
}

// Mode 2 disables the server, port, user and password fields and turns their labels white; any
// other mode, even 0 or -1, enables them. The snapshot box is unticked in both cases, so a caller
// that wants it ticked must set it afterwards.
void Setup_Pages::Smtp_Look(int mode) {
    const bool own_server = mode != kSmtpModeDefault;
    for (QLineEdit* f :
         {setup_SMTP_Server, setup_SMTP_Port, setup_SMTP_User, setup_SMTP_Password}) {
        f->setEnabled(own_server);
    }
    const QString colour = own_server ? "color: black;" : "color: white;";
    for (QLabel* l : {setup_SMTP_Server_label, setup_SMTP_Port_label, setup_SMTP_User_label,
                      setup_SMTP_Password_label}) {
        l->setStyleSheet(colour);
    }
    setup_SMTP_Check->setChecked(false);
    setup_SMTP_Check->setEnabled(own_server);
}

void Setup_Pages::Smtp_Status_Change() {
    const int mode = setup_SMTP_ComboBox->currentIndex();
    // OFF is index 0 and an empty selection is -1, so neither allows a test.
    setup_SMTP3->setEnabled(mode > 0);
    Smtp_Look(mode);
}

void Setup_Pages::Set_SMTP_Write() {
    const Setup_Status status = Read_Setup_Status(e_);
    const Setup_SMTP& r = status.records.smtp;
    const QSignalBlocker quiet(setup_SMTP_ComboBox);
    if (!r.valid) {
        setup_SMTP_ComboBox->setCurrentIndex(0);
        setup_SMTP_Check->setChecked(false);
        Clear_SMTP();
        return;
    }
    const int mode = Smtp_Mode_Shown(r.fields[kSmtpMode], status.logo);
    if (r.count > 0) Smtp_Look(mode);
    setup_SMTP_ComboBox->setCurrentIndex(mode);
    setup_SMTP3->setEnabled(mode > 0);
    auto set = [&r](int field, QLineEdit* f) {
        if (r.count > field) f->setText(Record_Text(r.fields[static_cast<size_t>(field)]));
    };
    set(kSmtpServer, setup_SMTP_Server);
    // A missing or empty port shows 25, a larger number than a port 65535.
    setup_SMTP_Port->setText(QString::number(
        Smtp_Port_Shown(r.count > kSmtpPort ? r.fields[kSmtpPort] : std::string())));
    set(kSmtpUser, setup_SMTP_User);
    set(kSmtpPassword, setup_SMTP_Password);
    setup_SMTP_Check->setChecked(r.count > kSmtpCheck && r.fields[kSmtpCheck] == "1");
    set(kSmtpSender, setup_SMTP_Email_S);
    set(kSmtpReceiver1, setup_SMTP_Email_R1);
    set(kSmtpReceiver2, setup_SMTP_Email_R2);
    set(kSmtpReceiver3, setup_SMTP_Email_R3);
    set(kSmtpSubject, setup_SMTP_Subject);
    set(kSmtpLocation, setup_SMTP_Location);
}

void Setup_Pages::Set_SMTP_Write2() {
    setup_SMTP_ComboBox2->setCurrentIndex(Read_Setup_Status(e_).records.smtp_interval);
}

// Empties the ten text fields; the mode, the interval and the snapshot box keep their state.
void Setup_Pages::Clear_SMTP() {
    for (QLineEdit* f : {setup_SMTP_Server, setup_SMTP_Port, setup_SMTP_User, setup_SMTP_Password,
                         setup_SMTP_Email_S, setup_SMTP_Email_R1, setup_SMTP_Email_R2,
                         setup_SMTP_Email_R3, setup_SMTP_Subject, setup_SMTP_Location}) {
        f->clear();
    }
}

// Empties the texts on screen and sends nothing; the recorder's settings stay until Apply. List
// selections are kept, and the system, bitrate and title tabs have nothing to clear here.
void Setup_Pages::Button_Setup_Clear() {
    switch (Selected_Tab()) {
        case kSetupPageSmtp:
            Clear_SMTP();
            break;
        case kSetupPageDdns:
            setup_DDNS_UserName->clear();
            setup_DDNS_Password->clear();
            setup_DDNS_HostName->clear();
            break;
        case kSetupPagePppoe:
            setup_PPPoE_UserName->clear();
            setup_PPPoE_Password->clear();
            break;
        default:
            break;
    }
}

// The record the page `page` sends, built from its fields.
Setup_Record Setup_Pages::Page_Record(int page) const {
    Setup_Record r{page, {}, 0, {}};
    auto texts = [&r](std::initializer_list<const QLineEdit*> fields) {
        for (const QLineEdit* f : fields) r.strings.push_back(f->text().toUtf8().toStdString());
    };
    switch (page) {
        case kSetupPageBitrate:
            r.values = {setup_Bitrate_ComboBox->currentIndex()};
            break;
        case kSetupPagePppoe:
            r.values = {setup_PPPoE_ComboBox->currentIndex()};
            texts({setup_PPPoE_UserName, setup_PPPoE_Password});
            break;
        case kSetupPageDdns:
            r.values = {setup_DDNS_ComboBox->currentIndex()};
            texts({setup_DDNS_UserName, setup_DDNS_Password, setup_DDNS_HostName});
            break;
        case kSetupPageSmtp:
        case kSetupPageSmtpTest:  // the test request carries the page's settings
            r.values = {setup_SMTP_ComboBox->currentIndex(), setup_SMTP_ComboBox2->currentIndex()};
            r.count = setup_SMTP_Check->isChecked() ? 1 : 0;
            texts({setup_SMTP_Server, setup_SMTP_Port, setup_SMTP_User, setup_SMTP_Password,
                   setup_SMTP_Email_S, setup_SMTP_Email_R1, setup_SMTP_Email_R2,
                   setup_SMTP_Email_R3, setup_SMTP_Subject, setup_SMTP_Location});
            break;
        default:
            break;  // the title page sends its titles; the system page nothing
    }
    return r;
}

void Setup_Pages::Apply_Page(int page) {
    const Setup_Applied sent = Apply_Setup(e_, Page_Record(page));
    if (sent.result == Setup_Apply_Result::Refused && show_alert) {
        show_alert("Setup Information", QString("Not sent: the %1 does not fit.")
                                            .arg(QString::fromStdString(sent.refused_field)));
    }
}

// Host names and e-mail addresses are checked before anything is sent: a
// recorder would take a mistyped one and fail later, out of sight.
QString Setup_Pages::Address_Problem(int page) const {
    auto host = [](const QLineEdit* field, const char* what) -> QString {
        const QString text = field->text().trimmed();
        if (text.isEmpty() || Host_Text_Valid(text)) return {};
        return QString("Not sent: the %1 \"%2\" is not a host name or IP address.")
            .arg(what, field->text());
    };
    if (page == kSetupPageDdns) return host(setup_DDNS_HostName, "host name");
    if (page != kSetupPageSmtp) return {};
    if (QString bad = host(setup_SMTP_Server, "mail server"); !bad.isEmpty()) return bad;
    for (const QLineEdit* mail :
         {setup_SMTP_Email_S, setup_SMTP_Email_R1, setup_SMTP_Email_R2, setup_SMTP_Email_R3}) {
        const QString text = mail->text().trimmed();
        if (!text.isEmpty() && !Email_Text_Valid(text))
            return QString("Not sent: \"%1\" is not an e-mail address.").arg(mail->text());
    }
    return {};
}

bool Setup_Pages::Addresses_Valid(int page) {
    const QString problem = Address_Problem(page);
    if (problem.isEmpty()) return true;
    if (show_alert) show_alert("Setup Information", problem);
    return false;
}

void Setup_Pages::Button_Setup_Apply() {
    const int page = Selected_Tab();
    if (!Addresses_Valid(page)) return;
    if (page == kSetupPageTitles) {
        Apply_Page(page);
        title_editor->Mac_Video_Title_Edit_Enable(0);
    } else if (Find_Setup_Page_Row(page) != nullptr) {
        Apply_Page(page);
    }
}

void Setup_Pages::Button_SMTP_TEST() {
    if (!Addresses_Valid(kSetupPageSmtp)) return;
    Apply_Page(kSetupPageSmtpTest);
}

}  // namespace vistrel
