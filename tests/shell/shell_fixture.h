// Helpers shared by the shell tests: answers for the list window's questions,
// a recording stand-in for the main window's combo box, and file helpers.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "net/inet_lan.h"
#include "shell/MyDocument.h"
#include "shell/credential_store.h"
#include "core/dvr_list_file.h"
#include "shell/dvr_list_prompts.h"

namespace vistrel::testing {

// Answers questions from a queue ("YES" when it runs dry) and keeps every
// text shown. With `hold` set a question stays open until Answer() is called.
class Scripted_Prompts final : public Dvr_List_Prompts {
public:
    void Ask_Yes_No(const QString& title, const QString& text, Answer answer) override {
        asked.push_back(title + "/" + text);
        if (hold) {
            open.push_back(std::move(answer));
            return;
        }
        bool a = true;
        if (!answers.empty()) {
            a = answers.front();
            answers.pop_front();
        }
        answer(a);
    }
    void Alert(const QString& title, const QString& text, const QStringList& buttons) override {
        alerts.push_back(title + "/" + text + "/" + buttons.join(","));
    }
    // Answers the oldest open question.
    void Answer_Open(bool yes) {
        Answer a = std::move(open.front());
        open.pop_front();
        a(yes);
    }
    std::deque<bool> answers;
    bool hold = false;
    std::deque<Answer> open;
    QStringList asked;
    QStringList alerts;
};

// The store's answer for `key`, waiting (in the event loop) at most `ms`.
inline std::string Read_Now(Credential_Store& store, const std::string& key, int ms = 30000) {
    bool done = false;
    std::string password;
    store.Read_Password(key, [&](const std::string& p) {
        password = p;
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return password;
}

// The main window's side of the list, recorded.
class Recording_Owner final : public Dvr_List_Owner {
public:
    void comboBox1_clear() override { items.clear(); }
    void comboBox1_add(const QString& text) override { items.push_back(text); }
    void comboBox1_select(int index) override {
        if (!items.isEmpty()) selected = index;
    }
    void comboBox1_reload() override { ++reloads; }
    DVR_Entry Connected_Entry() const override { return linked; }
    void Connect_To_First_Entry() override { ++connects_to_first; }
    void Connect_To_Entry(int row) override { rows_connected.push_back(row); }

    QStringList items;
    int selected = -1;
    int reloads = 0;
    int connects_to_first = 0;
    std::vector<int> rows_connected;
    DVR_Entry linked;
};

// The engine's text for a fault, as the window's status line shows it.
inline QString Sentence_Of(uint32_t fault) {
    QString s = QString::fromUtf8(ILAN_Fault_Text(fault));
    s[0] = s[0].toUpper();
    return s;
}

inline QByteArray Read_All(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

inline bool Write_All(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(bytes) == bytes.size();
}

inline QByteArray Image_Bytes(const DVR_SETUP_ALL_STRUCT_H& list) {
    return QByteArray(reinterpret_cast<const char*>(list.bytes), kDvrListBytes);
}

inline DVR_Entry Make_Entry(const std::string& name, const std::string& address, uint32_t port,
                            const std::string& user, const std::string& password) {
    DVR_Entry e;
    e.name = name;
    e.address = address;
    e.port = port;
    e.user_id = user;
    e.password = password;
    return e;
}

// A list file image holding `entries` under `marker`.
inline QByteArray List_Image(const std::vector<DVR_Entry>& entries,
                             uint32_t marker = kDvrMarkerPlain) {
    DVR_SETUP_ALL_STRUCT_H list;
    Empty_Dvr_List(list);
    put_u32le(list.bytes, marker);
    for (size_t i = 0; i < entries.size(); ++i)
        Put_Dvr_Entry(list, static_cast<int>(i), entries[i]);
    Set_Dvr_Count_Word(list, static_cast<int32_t>(entries.size()) + 2);
    return Image_Bytes(list);
}

// The list record of file bytes (a short file leaves zeros after its end).
inline DVR_SETUP_ALL_STRUCT_H To_List(const QByteArray& bytes) {
    DVR_SETUP_ALL_STRUCT_H list;
    std::memcpy(list.bytes, bytes.constData(),
                std::min<size_t>(static_cast<size_t>(bytes.size()), kDvrListBytes));
    return list;
}

// Fills the list window's detail fields.
inline void Fill_Details(MyDocument& doc, const DVR_Entry& entry) {
    doc.nameField->setText(QString::fromStdString(entry.name));
    doc.ip_Field->setText(QString::fromStdString(entry.address));
    doc.port_Field->setText(QString::number(entry.port));
    doc.id_Field->setText(QString::fromStdString(entry.user_id));
    doc.pw_Field->setText(QString::fromStdString(entry.password));
}

}  // namespace vistrel::testing
