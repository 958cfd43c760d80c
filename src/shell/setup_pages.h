// The setup pages: a tab view in the main window, shown while the control
// panel is on its setup page, in which the user reads and edits the
// recorder's settings (system information, bitrate, PPPoE, dynamic DNS,
// e-mail; the channel titles keep their tab). The pages are thin: what they
// show comes from the engine's setup status (the records and the connect
// reply), every Apply goes through the Apply_Setup verb, and the tick refills
// a page when its record arrives.
#pragma once

#include <QTabWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vistrel {

struct Engine;
struct Setup_Record;
class Title_Editor;

// Tab identifiers (the page numbers of Setup_Change and Setup_Apply); the
// system-information tab has its own.
constexpr int kSetupTabSystem = 0;

class Setup_Pages final : public QWidget {
public:
    explicit Setup_Pages(Engine& e, QWidget* parent = nullptr);

    // Fills the pages for a new connection.
    void initSetupView();
    // The tick's setup step: the alert once per confirmed Apply, then the
    // page of the record that arrived.
    void Setup_Page_Step(int32_t setup_successful, int32_t setup_write_flag);

    void Set_Bitrate_Write();
    void Set_PPPoE_Write();
    void Set_DDNS_Write();
    void Set_SMTP_Write();
    void Set_SMTP_Write2();
    void Smtp_Status_Change();
    void Button_Setup_Apply();
    void Button_Setup_Clear();
    void Button_SMTP_TEST();

    // The identifier of the selected tab.
    int Selected_Tab() const;
    void Select_Tab_Id(int id);

    // Shows a message (title, text); a non-blocking message box unless a
    // test replaces it.
    std::function<void(const QString&, const QString&)> show_alert;

    QTabWidget* setupView = nullptr;
    QWidget* titleItem = nullptr;          // the channel-title tab (index 5)
    Title_Editor* title_editor = nullptr;  // on the title tab
    int setupView_enable = 1;

    QLineEdit *setup_System_RemoteIP, *setup_System_RemotePORT, *setup_System_OS, *setup_System_SN,
        *setup_System_B, *setup_System_N;
    QPlainTextEdit* setup_Bitrate_Memo;
    QComboBox* setup_Bitrate_ComboBox;
    QPlainTextEdit* setup_PPPoE_Memo;
    QComboBox* setup_PPPoE_ComboBox;
    QLineEdit *setup_PPPoE_UserName, *setup_PPPoE_Password;
    QPlainTextEdit* setup_DDNS_Memo;
    QComboBox* setup_DDNS_ComboBox;
    QLineEdit *setup_DDNS_UserName, *setup_DDNS_Password, *setup_DDNS_HostName;
    QLabel* setup_DDNS_HostLabel;
    QPlainTextEdit* setup_SMTP_Memo;
    QComboBox *setup_SMTP_ComboBox, *setup_SMTP_ComboBox2;
    QLineEdit *setup_SMTP_Server, *setup_SMTP_Port, *setup_SMTP_User, *setup_SMTP_Password,
        *setup_SMTP_Email_S, *setup_SMTP_Email_R1, *setup_SMTP_Email_R2, *setup_SMTP_Email_R3,
        *setup_SMTP_Subject, *setup_SMTP_Location;
    QLabel *setup_SMTP_Server_label, *setup_SMTP_Port_label, *setup_SMTP_User_label,
        *setup_SMTP_Password_label;
    QCheckBox* setup_SMTP_Check;
    QPushButton* setup_SMTP3;  // Test
    QPushButton* Apply_Btn;
    QPushButton* Clear_Btn;

private:
    // What is wrong with the page's host names and e-mail addresses, or empty.
    QString Address_Problem(int page) const;
    // False, said in an alert, when Address_Problem finds something.
    bool Addresses_Valid(int page);
    void Build_System_Tab();
    void Build_Bitrate_Tab();
    void Build_PPPoE_Tab();
    void Build_DDNS_Tab();
    void Build_SMTP_Tab();
    void tabView_didSelectTabViewItem(int index);
    void Smtp_Look(int mode);
    void Clear_SMTP();
    // The record of `page` from its fields, and its Apply (an alert when refused).
    Setup_Record Page_Record(int page) const;
    void Apply_Page(int page);

    Engine& e_;
    int shown_tab_ = 0;
};

// The help texts of the pages (lines joined by CR LF).
QString Bitrate_Help_Text();
QString PPPoE_Help_Text();
QString DDNS_Help_Text(bool brand);
QString SMTP_Help_Text(bool brand);
// The DDNS list's provider entries.
extern const char* const kDdnsFirstProvider;
extern const char* const kDdnsSecondProvider;
extern const char* const kDdnsBrandService;

}  // namespace vistrel
