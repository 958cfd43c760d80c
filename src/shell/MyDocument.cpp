#include "shell/MyDocument.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "shell/credential_store.h"
#include "shell/dvr_list_prompts.h"
#include "shell/entry_checks.h"

namespace vistrel {

namespace {

// Table columns: the row number and four of the entry's fields; never the password.
const char* const kColumns[] = {"No", "Name", "IP Address", "Port", "User ID"};
constexpr int kColumnCount = 5;

// The leading integer of `text`, as a C programmer's atoi would read it.
int32_t Int_Value(const QString& text) {
    // Reading stops at the first character that is not a digit, so "80x" gives 80 and "" or "x"
    // gives 0. The value is held at INT32_MAX inside the loop, which keeps the 64-bit sum from
    // overflowing however many digits follow; the lowest result is therefore -2147483647.
    const std::string s = text.trimmed().toStdString();
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > INT32_MAX) v = INT32_MAX;
    }
    return static_cast<int32_t>(negative ? -v : v);
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// A host name or dotted-decimal address: letters, digits, '-' and '.', in
// labels of at most 63 characters, none empty.
// Equal in the five fields the main window copies when it connects.
bool Same_Entry(const DVR_Entry& a, const DVR_Entry& b) {
    return a.name == b.name && a.address == b.address && a.port == b.port &&
           a.user_id == b.user_id && a.password == b.password;
}

}  // namespace

MyDocument::MyDocument(Credential_Store& store, Dvr_List_Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window),
      store_(store),
      prompts_(prompts),
      DVR_Setup_ALL(std::make_unique<DVR_SETUP_ALL_STRUCT_H>()),
      DVR_Setup_ALL_Temp(std::make_unique<DVR_SETUP_ALL_STRUCT_H>()) {
    // Both copies start out empty and equal, so a comparison made before init_list finds no change
    // to ask about. The widgets come next because Report_Session_Only, set as the store's callback
    // after them, writes into status_Label.
    Empty_Dvr_List(*DVR_Setup_ALL);
    Empty_Dvr_List(*DVR_Setup_ALL_Temp);
    Build_Window();
    store_.on_session_only = [this] { Report_Session_Only(); };
    saver_ = Make_Saver({});
}

MyDocument::~MyDocument() {
    // The last saves are made before the window goes.
    saver_.reset();
    // The callback holds a bare this, so it has to be taken back before the window's memory goes.
    store_.on_session_only = nullptr;
}

std::unique_ptr<Dvr_List_Saver> MyDocument::Make_Saver(Dvr_File_Writer writer) {
    // Called on the writer thread: the results are taken on the window's.
    auto finished = [this] {
        // The writer thread does no more than post this call. Saves_Finished then runs in the
        // window's event loop, so memory_only_ and the widgets are touched by one thread and need
        // no lock. Qt drops the posted call if the window is destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { Saves_Finished(); }, Qt::QueuedConnection);
    };
    return std::make_unique<Dvr_List_Saver>(finished, std::move(writer));
}

void MyDocument::Use_File_Writer(Dvr_File_Writer writer) {
    // The results of the old saver have to be taken before it is replaced, or a failed save would
    // go unnoticed and memory_only_ would be out of date.
    Wait_For_Saves();
    saver_ = Make_Saver(std::move(writer));
}

void MyDocument::Build_Window() {
    setWindowTitle("DVR List");
    auto* layout = new QVBoxLayout(this);

    tableView = new QTableWidget(0, kColumnCount, this);
    for (int c = 0; c < kColumnCount; ++c) {
        tableView->setHorizontalHeaderItem(c, new QTableWidgetItem(kColumns[c]));
    }
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView->verticalHeader()->hide();
    // Rows of one height; a long text is cut short with "..." and shown whole
    // as the cell's tool tip.
    tableView->setWordWrap(false);
    tableView->setTextElideMode(Qt::ElideRight);
    tableView->setDragDropMode(QAbstractItemView::DropOnly);
    tableView->viewport()->setAcceptDrops(true);
    tableView->viewport()->installEventFilter(this);
    tableView->horizontalHeader()->setStretchLastSection(true);
    tableView->setColumnWidth(0, 40);
    tableView->setColumnWidth(1, 160);
    tableView->setColumnWidth(2, 140);
    tableView->setColumnWidth(3, 60);
    layout->addWidget(tableView, 1);
    connect(tableView, &QTableWidget::itemSelectionChanged, this, [this] { Selection_Changed(); });
    // A double click connects to the recorder of the row, as choosing it in
    // the main window's box does.
    connect(tableView, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (cs_App != nullptr && row >= 0 && row < Dvr_Entry_Count(*DVR_Setup_ALL_Temp))
            cs_App->Connect_To_Entry(row);
    });

    auto* form = new QFormLayout();
    nameField = new QLineEdit(this);
    ip_Field = new QLineEdit(this);
    port_Field = new QLineEdit(this);
    id_Field = new QLineEdit(this);
    pw_Field = new QLineEdit(this);
    pw_Field->setEchoMode(QLineEdit::Password);
    form->addRow("Name", nameField);
    form->addRow("IP Address", ip_Field);
    form->addRow("Port", port_Field);
    form->addRow("User ID", id_Field);
    form->addRow("Password", pw_Field);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout();
    add_Button = new QPushButton("Add", this);
    change_Button = new QPushButton("Change", this);
    edit_Button = new QPushButton("Edit", this);
    remove_Button = new QPushButton("Remove", this);
    close_Button = new QPushButton("Close", this);
    for (QPushButton* b : {add_Button, change_Button, edit_Button, remove_Button, close_Button}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(add_Button, &QPushButton::clicked, this, [this] { addBookmark(); });
    connect(change_Button, &QPushButton::clicked, this, [this] { changeSelectedBookmark(); });
    connect(edit_Button, &QPushButton::clicked, this, [this] { editBookmark(); });
    connect(remove_Button, &QPushButton::clicked, this, [this] { removeSelectedBookmarks(); });
    connect(close_Button, &QPushButton::clicked, this, [this] { closeBookmark(); });

    status_Label = new QLabel(this);
    status_Label->setWordWrap(true);
    status_Label->hide();
    layout->addWidget(status_Label);
    resize(600, 460);
}

// Must come before the list is used. The owner is set first because Exit_Set_Cells does nothing
// without one, and the path before Read_Cells_ALL, which reads from it. The file is then read, the
// table painted, the main window's box filled and the first entry shown; with an empty list, row 0
// is out of range and the fields are left blank.
void MyDocument::init_list(Dvr_List_Owner* owner, const std::string& dvr_file) {
    cs_App = owner;
    dvr_file_ = dvr_file;
    Read_Cells_ALL();
    Re_Paint_Cells();
    Exit_Set_Cells();
    Set_Cell_UI(0, 0);
}

void MyDocument::create_form() {
    setWindowTitle("DVR List");
}

void MyDocument::show_list() {
    // The first time, the window opens centred over the main window.
    if (!placed_ && parentWidget() != nullptr) {
        QRect frame = geometry();
        frame.moveCenter(parentWidget()->geometry().center());
        setGeometry(frame);
        placed_ = true;
    }
    show();
    raise();
    activateWindow();
    // After a failed save, or while one is being made, the file is older than
    // the list in memory; reading it now would throw the unsaved entries away.
    // The saves that have finished have their results taken first.
    const bool saving = saver_->Busy();
    Saves_Finished();
    if (!memory_only_ && !saving) Read_Cells_ALL();
    Re_Paint_Cells();
    // The list itself carries the selected row, put there by Set_Selected_Row. A negative value,
    // as after the first entry was removed, falls back to the first row.
    int row = Dvr_Selected_Row(*DVR_Setup_ALL_Temp);
    if (row < 0) row = 0;
    if (row < Dvr_Entry_Count(*DVR_Setup_ALL_Temp)) Select_Row_Quietly(row);
    Set_Cell_UI(Selected_Table_Row(), 0);
}

void MyDocument::close_list() {
    hide();
}

void MyDocument::closeEvent(QCloseEvent* event) {
    // The window's own close box does what the Close button does (which hides
    // the window once any question is answered).
    event->ignore();
    closeBookmark();
}

void MyDocument::Read_Cells_ALL() {
    // Fills both copies from the file. The list is normalised in the working copy and copied back,
    // so the copies end up equal and the corrections are not taken for an edit by the user; if
    // there were any, they are saved without a question.
    const Dvr_File_Read result = Read_Dvr_File(dvr_file_, *DVR_Setup_ALL);
    saver_->File_Read(dvr_file_, result == Dvr_File_Read::Loaded ? DVR_Setup_ALL.get() : nullptr);
    // A new user has no list yet: the empty one is written for them.
    if (result == Dvr_File_Read::Missing) saver_->Save(dvr_file_, *DVR_Setup_ALL);
    *DVR_Setup_ALL_Temp = *DVR_Setup_ALL;
    const bool must_save = Normalise_Dvr_List(*DVR_Setup_ALL_Temp);
    *DVR_Setup_ALL = *DVR_Setup_ALL_Temp;
    Ask_Passwords();
    if (must_save) Save_DVR_List();
    if (store_.Session_Only()) Report_Session_Only();
}

// The file holds no passwords: they are asked of the store, which may answer
// later (a keyring being unlocked); each fills in the entries it belongs to
// in both copies, so that its arrival is no change to the list.
void MyDocument::Ask_Passwords() {
    const int count = Dvr_Entry_Count(*DVR_Setup_ALL_Temp);
    // Entries that share a credential key cause one request; Password_Arrived fills in each of
    // them from the single answer.
    std::set<std::string> asked;
    for (int i = 0; i < count; ++i) {
        const DVR_Entry entry = Get_Dvr_Entry(*DVR_Setup_ALL_Temp, i);
        // A password still in the file (an older list) is used as it is and
        // moves to the store at the next save.
        if (!entry.password.empty() || Is_Local_Disk_Entry(entry)) continue;
        const std::string key = Credential_Key(entry);
        if (!asked.insert(key).second) continue;
        // The answer may come after the window is gone, so the callback holds a guarded pointer
        // and does nothing once it is null.
        QPointer<MyDocument> self(this);
        store_.Read_Password(key, [self, key](const std::string& password) {
            if (self) self->Password_Arrived(key, password);
        });
    }
}

void MyDocument::Password_Arrived(const std::string& key, const std::string& password) {
    // An empty answer is recorded as well: Store_Passwords then knows that the store has nothing
    // under this key and leaves it alone while the entry has no password.
    stored_[key] = password;
    if (password.empty()) return;
    for (DVR_SETUP_ALL_STRUCT_H* list : {DVR_Setup_ALL.get(), DVR_Setup_ALL_Temp.get()}) {
        const int count = Dvr_Entry_Count(*list);
        for (int i = 0; i < count; ++i) {
            DVR_Entry entry = Get_Dvr_Entry(*list, i);
            // An entry that already has a password is skipped, so one typed while the store was
            // still answering is not overwritten.
            if (!entry.password.empty() || Credential_Key(entry) != key) continue;
            entry.password = password;
            Put_Dvr_Entry(*list, i, entry);
        }
    }
    const int count = Dvr_Entry_Count(*DVR_Setup_ALL_Temp);
    // The field is filled too when it is empty and shows an entry with this key. Otherwise the
    // blank field would differ from the entry just completed, and Selection_Changed and
    // closeBookmark would take that for an edit.
    if (shown_row_ >= 0 && shown_row_ < count && pw_Field->text().isEmpty() &&
        Credential_Key(Get_Dvr_Entry(*DVR_Setup_ALL_Temp, shown_row_)) == key) {
        pw_Field->setText(Q(password));
    }
}

// Brings the store in line with the saved copy. stored_ remembers, per key, the password last read
// from or given to the store, so unchanged ones cause no call. When an edit changes an entry's
// key, the first loop writes the password under the new key and the second removes the old key,
// unless another entry still uses it.
void MyDocument::Store_Passwords() {
    std::set<std::string> keys;
    const int count = Dvr_Entry_Count(*DVR_Setup_ALL);
    for (int i = 0; i < count; ++i) {
        const DVR_Entry entry = Get_Dvr_Entry(*DVR_Setup_ALL, i);
        if (Is_Local_Disk_Entry(entry)) continue;
        const std::string key = Credential_Key(entry);
        keys.insert(key);
        auto known = stored_.find(key);
        if (known != stored_.end() && known->second == entry.password) continue;
        if (entry.password.empty()) {
            store_.Remove_Password(key);
        } else {
            store_.Write_Password(key, entry.password);
        }
        stored_[key] = entry.password;
    }
    // Passwords of entries that are gone from the list leave the store too.
    for (auto it = stored_.begin(); it != stored_.end();) {
        if (keys.count(it->first) == 0 && !it->second.empty()) {
            store_.Remove_Password(it->first);
            // erase returns the next element, so the iterator stays valid and is advanced in the
            // other branch only.
            it = stored_.erase(it);
        } else {
            ++it;
        }
    }
}

// Makes the working copy the saved one and starts the write. The copies are equal from here on,
// even though the write may still fail; that shows up later in Saves_Finished, which sets
// memory_only_ so that show_list does not go back to the older file.
void MyDocument::Save_DVR_List() {
    *DVR_Setup_ALL = *DVR_Setup_ALL_Temp;
    // The file holds no password, so it is written without waiting for the
    // store, which may take its time with the passwords.
    static_cast<void>(saver_->Save(dvr_file_, Dvr_File_Image(*DVR_Setup_ALL)));
    Store_Passwords();
    if (store_.Session_Only()) Report_Session_Only();
}

void MyDocument::Wait_For_Saves() {
    // Blocks until the writer is done, then takes the results directly, since the call posted by
    // the writer thread would have to wait for the event loop.
    saver_->Wait();
    Saves_Finished();
}

void MyDocument::Saves_Finished() {
    // Results are taken in order, so the last one decides memory_only_. With failed, failed,
    // written, failed there are two notices: the second failure is silent because the flag is
    // already set, and the success clears it so that the last one is reported again.
    for (const Dvr_Save_Result& result : saver_->Take_Results()) {
        if (result.written) {
            memory_only_ = false;
            continue;
        }
        // Reported once until a save succeeds again.
        if (!memory_only_) {
            ++write_failures_reported;
            Show_Notice("The DVR list cannot be saved: " + Q(result.error) +
                        ". Changes are kept until the program ends.");
        }
        memory_only_ = true;
    }
}

void MyDocument::Report_Session_Only() {
    // The store's callback, Read_Cells_ALL and Save_DVR_List can all get here; the counter keeps
    // it to one notice for the life of the window.
    if (session_only_reported > 0) return;
    ++session_only_reported;
    Show_Notice(Q(store_.Session_Only_Notice()));
}

// Lasting notices (the file, the keyring) stay; the last problem or
// confirmation is shown above them and replaced by the next.
void MyDocument::Show_Notice(const QString& text) {
    notices_ << text;
    Show_Status_Label();
}

void MyDocument::Show_Problem(const QString& text) {
    problem_ = text;
    Show_Status_Label();
}

void MyDocument::Show_Status_Label() {
    QStringList lines = notices_;
    if (!problem_.isEmpty()) lines.prepend(problem_);
    status_Label->setText(lines.join('\n'));
    status_Label->setVisible(!lines.isEmpty());
}

QString MyDocument::Row_Text(int row) const {
    const DVR_Entry entry = Get_Dvr_Entry(*DVR_Setup_ALL_Temp, row);
    return QString("\"%1 (%2 : %3)\"")
        .arg(Q(entry.name), Q(entry.address))
        .arg(static_cast<int32_t>(entry.port));
}

void MyDocument::Re_Paint_Cells() {
    // Rebuilds collection and the table from the working copy, so that row i again stands for
    // entry i and a blank row from Drop_Bookmark disappears. The selected row is read first and
    // selected again afterwards if it still exists, otherwise the first row, or none when the list
    // is empty. The detail fields are left as they are.
    const int current = Selected_Table_Row();
    const int count = Dvr_Entry_Count(*DVR_Setup_ALL_Temp);
    collection.clear();
    for (int i = 0; i < count; ++i) {
        const DVR_Entry entry = Get_Dvr_Entry(*DVR_Setup_ALL_Temp, i);
        Bookmark b;
        b.no = QString::number(i + 1);
        b.name = Q(entry.name);
        b.ip = Q(entry.address);
        b.port = QString::number(static_cast<int32_t>(entry.port));
        b.user_id = Q(entry.user_id);
        b.pw = Q(entry.password);
        collection.push_back(b);
    }
    Show_Table();
    if (current >= 0 && current < count) {
        Select_Row_Quietly(current);
    } else if (count > 0) {
        Select_Row_Quietly(0);
    } else {
        Select_Row_Quietly(-1);
    }
}

void MyDocument::Show_Table() {
    // Changing the number of rows can change the selection. With the table's signals blocked,
    // Selection_Changed does not run on a half-filled table and ask the user a question.
    const QSignalBlocker blocker(tableView);
    tableView->setRowCount(static_cast<int>(collection.size()));
    for (int r = 0; r < collection.size(); ++r) {
        const Bookmark& b = collection[r];
        const QString cells[kColumnCount] = {b.no, b.name, b.ip, b.port, b.user_id};
        for (int c = 0; c < kColumnCount; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setToolTip(cells[c]);
            // The table owns its items and deletes the one it replaces, so no old item needs to be
            // freed.
            tableView->setItem(r, c, item);
        }
    }
}

void MyDocument::Drop_Bookmark(int row) {
    // The new row goes into collection and the table, not into the working copy, so dropping alone
    // changes nothing that would be saved. A row equal to the size is allowed and appends.
    row = std::clamp(row, 0, static_cast<int>(collection.size()));
    collection.insert(row, Bookmark{});
    Show_Table();
    Select_Row_Quietly(row);
    const Bookmark& b = collection[row];
    nameField->setText(b.name);
    ip_Field->setText(b.ip);
    port_Field->setText(b.port);
    id_Field->setText(b.user_id);
    pw_Field->setText(b.pw);
}

bool MyDocument::eventFilter(QObject* watched, QEvent* event) {
    if (watched != tableView->viewport()) return QWidget::eventFilter(watched, event);
    // Only URLs from other applications are taken; rows are never dragged out.
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        // Drag enter and drag move events both derive from QDropEvent in Qt, so the one cast
        // serves the two. Returning true ends the handling here; returning false leaves a drag
        // without URLs to the table.
        auto* drag = static_cast<QDropEvent*>(event);
        if (!drag->mimeData()->hasUrls()) return false;
        drag->acceptProposedAction();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasUrls()) return false;
        const QPoint at = drop->position().toPoint();
        // rowAt gives -1 below the last row, and the new row is then appended. Over row 2, the
        // upper half gives 2, before that row, and the lower half gives 3, after it.
        const int under = tableView->rowAt(at.y());
        int row = static_cast<int>(collection.size());
        if (under >= 0) {
            const QRect cell = tableView->visualRect(tableView->model()->index(under, 0));
            row = at.y() < cell.center().y() ? under : under + 1;  // between rows
        }
        Drop_Bookmark(row);
        drop->acceptProposedAction();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Shows an entry in the detail fields, or blanks them when the row is out of range. It then has
// Close_DVR_List_Form deal with unsaved changes: confirm 1 saves them without a question, any
// other value asks first. then runs once that is settled, which may be after this method has
// returned.
void MyDocument::Set_Cell_UI(int row, int confirm, std::function<void()> then) {
    const bool show = row >= 0 && row < Dvr_Entry_Count(*DVR_Setup_ALL_Temp);
    const DVR_Entry entry = show ? Get_Dvr_Entry(*DVR_Setup_ALL_Temp, row) : DVR_Entry{};
    // Tells Selection_Changed and Password_Arrived which entry the fields belong to; -1 means
    // none.
    shown_row_ = show ? row : -1;
    nameField->setText(Q(entry.name));
    ip_Field->setText(Q(entry.address));
    port_Field->setText(show ? QString::number(static_cast<int32_t>(entry.port)) : QString());
    id_Field->setText(Q(entry.user_id));
    pw_Field->setText(Q(entry.password));
    Close_DVR_List_Form(confirm == 1 ? 1 : 0, [then = std::move(then)](int) {
        if (then) then();
    });
}

DVR_Entry MyDocument::Detail_Entry() const {
    DVR_Entry entry;
    entry.name = Cut_Entry_Text(nameField->text().toStdString());
    entry.address = Cut_Entry_Text(ip_Field->text().toStdString());
    // The port is stored unsigned but shown as a signed number, so a value survives the round
    // trip: "-1" is stored as 4294967295 and shown as -1 again. Untouched fields therefore do not
    // count as an edit.
    entry.port = static_cast<uint32_t>(Int_Value(port_Field->text()));
    entry.user_id = Cut_Entry_Text(id_Field->text().toStdString());
    entry.password = Cut_Entry_Text(pw_Field->text().toStdString());
    return entry;
}

QString MyDocument::Detail_Problem(int row) const {
    if (Is_Local_Disk_Entry(Detail_Entry())) return {};
    if (nameField->text().trimmed().isEmpty()) return "Give the recorder a name.";
    const std::string name = nameField->text().trimmed().toStdString();
    const int count = Dvr_Entry_Count(*DVR_Setup_ALL_Temp);
    for (int i = 0; i < count; ++i) {
        if (i != row && Get_Dvr_Entry(*DVR_Setup_ALL_Temp, i).name == name)
            return "The list already has a recorder named \"" + nameField->text().trimmed() +
                   "\": give this one another name.";
    }
    if (!Host_Text_Valid(ip_Field->text().trimmed()))
        return "\"" + ip_Field->text() + "\" is not a host name or IP address.";
    bool number = false;
    const int port = port_Field->text().trimmed().toInt(&number);
    if (!number || port < 1 || port > 65535)
        return "The port must be a number from 1 to 65535, not \"" + port_Field->text() + "\".";
    return {};
}

// The list's fields hold 63 bytes and the connection takes 31 of the user
// id and the password: what is cut is said, never cut without a word.
QString MyDocument::Detail_Cut_Note() const {
    struct Limit {
        const QLineEdit* field;
        const char* what;
        int bytes;
        const char* where;
    };
    QStringList notes;
    for (const Limit& l :
         {Limit{nameField, "name", 63, "kept"}, Limit{ip_Field, "address", 63, "kept"},
          Limit{id_Field, "user ID", 31, "sent to the recorder"},
          Limit{pw_Field, "password", 31, "sent to the recorder"}}) {
        const int bytes = Utf8_Bytes(l.field->text());
        if (bytes > l.bytes) {
            notes << QString(
                         "The %1 is %2 bytes long: only its first %3 bytes are %4 (a letter "
                         "such as \"é\" takes 2).")
                         .arg(l.what)
                         .arg(bytes)
                         .arg(l.bytes)
                         .arg(l.where);
        }
    }
    return notes.join(' ');
}

bool MyDocument::Store_Details(int row) {
    const QString problem = Detail_Problem(row);
    cut_note_ = problem.isEmpty() ? Detail_Cut_Note() : QString();
    Show_Problem(problem.isEmpty() ? cut_note_ : problem);
    if (!problem.isEmpty()) return false;
    Write_Cells(row, 1);
    return true;
}

void MyDocument::Confirm(const QString& text) {
    Show_Problem(cut_note_.isEmpty() ? text : text + " " + cut_note_);
}

void MyDocument::Write_Cells(int row, int type) {
    // A row equal to the present count is let through, because addBookmark writes the new entry
    // before it raises the count. The upper limit keeps the write inside the list.
    if (type != 1 || row < 0 || row >= kDvrMaxEntries) return;
    Put_Dvr_Entry(*DVR_Setup_ALL_Temp, row, Detail_Entry());
}

void MyDocument::Ask(const QString& title, const QString& text, std::function<void(bool)> answer) {
    // The answer may come after this method has returned, and question_open_ stays set until then.
    // It is cleared before the answer is handled because the handler may call Close_DVR_List_Form
    // to save, which puts off its decision while the flag is set. The guard also covers handlers
    // that capture a bare this.
    question_open_ = true;
    QPointer<MyDocument> self(this);
    prompts_.Ask_Yes_No(title, text, [self, answer = std::move(answer)](bool yes) {
        if (!self) return;
        self->question_open_ = false;
        answer(yes);
    });
}

void MyDocument::Close_DVR_List_Form(int mode, std::function<void(int)> then) {
    auto done = [then = std::move(then)](int answer) {
        if (then) then(answer);
    };
    if (mode == 2) {
        const int row = Selected_Table_Row();
        const QString which = row >= 0 ? Row_Text(row) + "\n" : QString();
        Ask("Delete", "Do you want to Delete\n" + which + "from the DVR List?",
            [done](bool yes) { done(yes ? 1 : 0); });
        return;
    }
    auto finish = [this, mode, done](bool changed, bool yes) {
        if (changed && yes) {
            Re_Paint_Cells();
            Save_DVR_List();
            if (Link_Del_Flag == 1) Link_Del_Flag = 2;
            // The main window's box follows the saved list at once.
            if (mode != -1) Exit_Set_Cells(false);
        } else if (changed) {
            *DVR_Setup_ALL_Temp = *DVR_Setup_ALL;
            Re_Paint_Cells();
        }
        if (mode == -1) Exit_Set_Cells();
        done(0);
    };
    const bool changed = Dvr_Entries_Differ(*DVR_Setup_ALL_Temp, *DVR_Setup_ALL);
    // One question at a time: a check that comes while one is open leaves the
    // decision to it.
    if (!changed || mode == 1 || question_open_) {
        finish(changed && !question_open_, true);
        return;
    }
    Ask("Save", "Do you want to save changes\nto DVR List?",
        [finish](bool yes) { finish(true, yes); });
}

void MyDocument::Exit_Set_Cells(bool may_switch) {
    if (cs_App == nullptr) return;
    cs_App->comboBox1_clear();
    const int count = Dvr_Entry_Count(*DVR_Setup_ALL_Temp);
    const DVR_Entry linked = cs_App->Connected_Entry();
    int linked_item = -1;
    for (int i = 0; i < count; ++i) {
        const DVR_Entry entry = Get_Dvr_Entry(*DVR_Setup_ALL_Temp, i);
        cs_App->comboBox1_add(QString("%1 (%2 : %3)")
                                  .arg(Q(entry.name), Q(entry.address))
                                  .arg(static_cast<int32_t>(entry.port)));
        if (linked_item < 0 && Same_Entry(entry, linked)) linked_item = i;
    }
    if (linked_item >= 0) {
        cs_App->comboBox1_select(linked_item);
    } else {
        cs_App->comboBox1_select(0);
        if (may_switch && Link_Del_Flag == 2) {
            // Cleared before connecting, so that one removal leads to one switch.
            Link_Del_Flag = 0;
            cs_App->Connect_To_First_Entry();
        }
    }
    cs_App->comboBox1_reload();
}

int MyDocument::Selected_Table_Row() const {
    const QList<QTableWidgetSelectionRange> ranges = tableView->selectedRanges();
    // The table allows one selected row at a time, so the first range is the whole selection; -1
    // means none.
    return ranges.isEmpty() ? -1 : ranges.first().topRow();
}

void MyDocument::Select_Row_Quietly(int row) {
    // Selects a row from code without Selection_Changed treating it as a click, which could ask
    // about an edit or reload the fields. A row outside the table, such as -1, clears the
    // selection.
    const QSignalBlocker blocker(tableView);
    suppress_selection_ = true;
    if (row < 0 || row >= tableView->rowCount()) {
        tableView->clearSelection();
    } else {
        tableView->selectRow(row);
    }
    suppress_selection_ = false;
}

void MyDocument::Set_Selected_Row(int row) {
    Set_Dvr_Selected_Row(*DVR_Setup_ALL_Temp, row);
}

// Another row clicked while the detail fields hold an edit that was not
// stored: the user is asked whether to keep it instead of losing it.
void MyDocument::Selection_Changed() {
    if (suppress_selection_) return;
    const int row = Selected_Table_Row();
    auto show_row = [this, row] {
        Set_Selected_Row(row);
        Set_Cell_UI(row, 0);
    };
    const int count = Dvr_Entry_Count(*DVR_Setup_ALL_Temp);
    // An edit counts when the fields belong to an existing entry other than the one clicked and no
    // longer match it. Clicking row 5 while an edit of row 2 is shown asks first: yes stores it in
    // row 2, saves and goes on to row 5; no goes to row 5 without it.
    const bool edited = shown_row_ >= 0 && shown_row_ < count && shown_row_ != row &&
                        !question_open_ &&
                        !Same_Entry(Detail_Entry(), Get_Dvr_Entry(*DVR_Setup_ALL_Temp, shown_row_));
    if (!edited) {
        show_row();
        return;
    }
    // Copied because shown_row_ may change before the answer comes.
    const int edited_row = shown_row_;
    Ask("Save", "Do you want to save changes\nto DVR List?",
        [this, edited_row, row, show_row](bool yes) {
            if (yes && !Store_Details(edited_row)) {
                // Not valid: the edit stays in the fields, on its own row.
                Select_Row_Quietly(edited_row);
                return;
            }
            if (yes) {
                Re_Paint_Cells();
                Close_DVR_List_Form(1);  // saves
            }
            Select_Row_Quietly(row);
            show_row();
        });
}

void MyDocument::addBookmark() {
    if (Dvr_Count_Word(*DVR_Setup_ALL_Temp) < 2) Set_Dvr_Count_Word(*DVR_Setup_ALL_Temp, 2);
    const int count = Dvr_Entry_Count(*DVR_Setup_ALL_Temp);
    if (count >= kDvrMaxEntries) {
        prompts_.Alert("DVR List", "Add Count Max == 128", {"OK"});
        return;
    }
    if (!Store_Details(count)) return;
    Set_Dvr_Count_Word(*DVR_Setup_ALL_Temp, count + 3);
    Re_Paint_Cells();
    Select_Row_Quietly(count);
    shown_row_ = count;
    Close_DVR_List_Form(1);
    Confirm("Added " + Row_Text(count) + " and saved the list.");
}

void MyDocument::changeSelectedBookmark() {
    const int row = Selected_Table_Row();
    if (row >= 0) {
        if (!Store_Details(row)) return;
        Re_Paint_Cells();
    }
    Close_DVR_List_Form(1);
    if (row >= 0) Confirm("Saved " + Row_Text(row) + ".");
}

void MyDocument::editBookmark() {
    // Changes the working copy only; the file follows when the list is next saved, or the edit is
    // dropped if the user declines to save.
    const int row = Selected_Table_Row();
    if (row < 0) return;
    if (!Store_Details(row)) return;
    Re_Paint_Cells();
}

void MyDocument::removeSelectedBookmarks() {
    const int row = Selected_Table_Row();
    const int count = Dvr_Entry_Count(*DVR_Setup_ALL_Temp);
    if (row < 0 || count == 0) {
        prompts_.Alert("DVR List", "Delete Cell Err", {"YES", "NO"});
        return;
    }
    if (question_open_) return;
    Close_DVR_List_Form(2, [this, row](int answer) {
        // The list may have become shorter while the question was open, so the row is checked
        // again.
        if (answer != 1 || row >= Dvr_Entry_Count(*DVR_Setup_ALL_Temp)) return;
        // Compared before the removal, while the entry can still be read.
        if (cs_App != nullptr &&
            Same_Entry(Get_Dvr_Entry(*DVR_Setup_ALL_Temp, row), cs_App->Connected_Entry())) {
            Link_Del_Flag = 1;
        }
        Remove_Dvr_Entry(*DVR_Setup_ALL_Temp, row);
        Set_Dvr_Count_Word(*DVR_Setup_ALL_Temp, Dvr_Count_Word(*DVR_Setup_ALL_Temp) - 1);
        // The row above is selected: removing row 3 selects 2. Removing row 0 gives -1, which
        // clears the selection, and Re_Paint_Cells then picks the first row if any entry is left.
        const int new_row = row - 1;
        Set_Selected_Row(new_row);
        Select_Row_Quietly(new_row);
        Re_Paint_Cells();
        // confirm 1 saves at once, as the user has already agreed to the removal.
        Set_Cell_UI(Selected_Table_Row(), 1);
    });
}

void MyDocument::closeBookmark() {
    const int row = Selected_Table_Row();
    // An edit still in the fields is first stored in the working copy, so that the comparison in
    // Close_DVR_List_Form sees it and the user is asked about it.
    if (row >= 0 && row < Dvr_Entry_Count(*DVR_Setup_ALL_Temp) &&
        !Same_Entry(Detail_Entry(), Get_Dvr_Entry(*DVR_Setup_ALL_Temp, row))) {
        // An edit that is not a usable entry keeps the window open to fix it.
        if (!Store_Details(row)) return;
        Re_Paint_Cells();
    }
    QPointer<MyDocument> self(this);
    // The window is hidden only after the question is answered, and with either answer; by then
    // the changes are saved or dropped and the main window's box is up to date.
    Close_DVR_List_Form(-1, [self](int) {
        if (self) self->hide();
    });
}

}  // namespace vistrel
