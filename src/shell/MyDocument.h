// The DVR list window ("DVR List"): a table of the recorders with the detail
// fields below it and the buttons Add, Change, Edit, Remove and Close. It
// holds the list record in two copies: the saved copy (what the file holds,
// passwords aside) and the working copy the window edits. Passwords live in
// the credential store; the file's password fields are written as zeros.
#pragma once

#include <QStringList>
#include <QVector>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "shell/Bookmark.h"
#include "core/dvr_list_file.h"
#include "shell/dvr_list_saver.h"

class QLabel;
class QLineEdit;
class QTableWidget;
class QPushButton;

namespace vistrel {

class Credential_Store;
class Dvr_List_Prompts;

// What the list asks of the main window: its recorder combo box, the entry it
// is connected to, and a switch to the first recorder when the connected one
// was removed.
class Dvr_List_Owner {
public:
    virtual ~Dvr_List_Owner() = default;
    virtual void comboBox1_clear() = 0;
    virtual void comboBox1_add(const QString& text) = 0;
    virtual void comboBox1_select(int index) = 0;
    virtual void comboBox1_reload() = 0;
    virtual DVR_Entry Connected_Entry() const = 0;  // Link_Temp
    virtual void Connect_To_First_Entry() = 0;
    // The user asked for the recorder of list row `row` (a double click).
    virtual void Connect_To_Entry(int /*row*/) {}
};

class MyDocument final : public QWidget {
public:
    MyDocument(Credential_Store& store, Dvr_List_Prompts& prompts, QWidget* parent = nullptr);
    ~MyDocument() override;

    // Start-up: remembers the owner, loads `dvr_file`, rebuilds rows and combo
    // box and shows row 0.
    void init_list(Dvr_List_Owner* owner, const std::string& dvr_file);
    void create_form();
    void show_list();
    void close_list();

    void Read_Cells_ALL();
    // Copies the working copy over the saved copy and saves it; the file is
    // written on the writer thread, and a failure is reported when it is known.
    void Save_DVR_List();
    // Waits until the file holds what was saved, and reports how it went.
    void Wait_For_Saves();
    // Files written (or tried) so far; saves of what the file held are not made.
    int Saves_Made() const { return saver_->Saves_Made(); }
    // Writes the file with `writer` from now on (after the saves under way).
    void Use_File_Writer(Dvr_File_Writer writer);
    void Re_Paint_Cells();
    // Shows `row` and runs the change check; `then` runs once it is answered.
    void Set_Cell_UI(int row, int confirm, std::function<void()> then = {});
    void Write_Cells(int row, int type);
    // The change check; `then` gets the delete question's answer for mode 2
    // (1 for "YES"), else 0, once the question (if any) is answered.
    void Close_DVR_List_Form(int mode, std::function<void(int)> then = {});
    // Rebuilds the main window's combo box; with `may_switch` a removed
    // connected recorder makes the main window switch to the first.
    void Exit_Set_Cells(bool may_switch = true);

    // Buttons.
    void addBookmark();
    void changeSelectedBookmark();
    void editBookmark();
    void removeSelectedBookmarks();
    void closeBookmark();

    // The detail fields as an entry (what the main window connects to).
    DVR_Entry Detail_Entry() const;
    // Empty when the detail fields make a usable entry for `row` (its name
    // differs from every other row's), else what is wrong.
    QString Detail_Problem(int row = -1) const;
    // True while a question of the list window waits for its answer.
    bool Question_Open() const { return question_open_; }
    // The table's selected row, -1 when none.
    int Selected_Table_Row() const;
    // Selects `row` without running the selection handler.
    void Select_Row_Quietly(int row);
    // Stores `row` as the record's selected row (the main window's choice).
    void Set_Selected_Row(int row);

    const DVR_SETUP_ALL_STRUCT_H& Saved() const { return *DVR_Setup_ALL; }
    const DVR_SETUP_ALL_STRUCT_H& Working() const { return *DVR_Setup_ALL_Temp; }
    int32_t Link_Del_Flag = 0;

    // Widgets, reachable for the tests.
    QTableWidget* tableView = nullptr;
    QLineEdit* nameField = nullptr;
    QLineEdit* ip_Field = nullptr;
    QLineEdit* port_Field = nullptr;
    QLineEdit* id_Field = nullptr;
    QLineEdit* pw_Field = nullptr;
    QLabel* status_Label = nullptr;
    QPushButton* add_Button = nullptr;
    QPushButton* change_Button = nullptr;
    QPushButton* edit_Button = nullptr;
    QPushButton* remove_Button = nullptr;
    QPushButton* close_Button = nullptr;

    // How often each notice was shown (each is shown once per occurrence).
    int write_failures_reported = 0;
    int session_only_reported = 0;

    // A URL dropped between rows: a new untitled row at `row` of the shown
    // table only (the list itself is unchanged, so the next rebuild drops it),
    // selected and shown in the detail fields.
    void Drop_Bookmark(int row);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build_Window();
    void Show_Table();
    void Selection_Changed();
    void Ask_Passwords();
    void Password_Arrived(const std::string& key, const std::string& password);
    void Store_Passwords();
    // Stores the detail fields into `row` when they are valid; says why not.
    bool Store_Details(int row);
    void Ask(const QString& title, const QString& text, std::function<void(bool)> answer);
    void Report_Session_Only();
    void Show_Notice(const QString& text);
    void Show_Problem(const QString& text);
    QString Detail_Cut_Note() const;
    void Confirm(const QString& text);
    void Show_Status_Label();
    QString Row_Text(int row) const;
    std::unique_ptr<Dvr_List_Saver> Make_Saver(Dvr_File_Writer writer);
    // Takes the results of the saves that have finished (on the window's thread).
    void Saves_Finished();

    Credential_Store& store_;
    Dvr_List_Prompts& prompts_;
    Dvr_List_Owner* cs_App = nullptr;
    std::string dvr_file_;
    std::unique_ptr<DVR_SETUP_ALL_STRUCT_H> DVR_Setup_ALL;
    std::unique_ptr<DVR_SETUP_ALL_STRUCT_H> DVR_Setup_ALL_Temp;
    QVector<Bookmark> collection;
    // Password last written to or read from the store under each key, so that
    // a save writes only what changed.
    std::map<std::string, std::string> stored_;
    QStringList notices_;       // lasting notices of the status label
    QString problem_;           // the last problem or confirmation
    QString cut_note_;          // what the last store cut short
    bool memory_only_ = false;  // the last save failed: the file is older than the list
    bool suppress_selection_ = false;
    bool question_open_ = false;
    int shown_row_ = -1;   // the row the detail fields were filled from
    bool placed_ = false;  // moved over the main window once
    std::unique_ptr<Dvr_List_Saver> saver_;
};

}  // namespace vistrel
