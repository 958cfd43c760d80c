// The channel-title tab of the setup pages: one field per camera channel, a
// preview of the title last clicked, the font button, Apply with the upload
// progress, and Save and Load of a title file. Every change re-renders the
// channel's bitmaps through the shared title renderer (the same bitmaps the
// command-line tool makes); Apply uploads them. From Apply until the upload
// ends (or fails) the editor is disabled and the tabs cannot be switched.
#pragma once

#include <QFont>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "engine/setup_verbs.h"  // the title renderer, exposed by the engine's face

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace vistrel {

struct Engine;
class Setup_Pages;

class Title_Editor final : public QWidget {
public:
    Title_Editor(Engine& e, Setup_Pages& pages, QWidget* parent = nullptr);
    ~Title_Editor() override;

    // A new connection: fields of channels the recorder lacks are hidden.
    void Show_Channels(int channels);
    // Title data arrived (or was loaded): fields, fonts and every bitmap follow it.
    void Set_TITLE_Write();
    // The setup tick: the upload progress; editing comes back at 100 percent
    // or when the upload failed.
    void Progress_Step();
    void Mac_Video_Title_Edit_Enable(int flag);
    void Set_Setup_Level(int level);

    void focusInputField(int channel);
    void controlTextDidChange(int channel);
    void Button_FontPanel();
    void changeFont(const QFont& font);
    void Button_TITLE_Save();
    void Button_TITLE_load();

    // Dialogs, replaced by tests: the font picker (nothing when cancelled) and
    // the paths of the save and open sheets (empty when cancelled).
    std::function<std::optional<QFont>(const QFont& current)> pick_font;
    std::function<QString()> ask_save_path;
    std::function<QString()> ask_open_path;
    std::function<void(const QString&, const QString&)> show_alert;

    QLineEdit* setup_Title_ch[kTitleChannels] = {};
    QLabel* setup_Title_ch_label[kTitleChannels] = {};
    QPushButton* setup_VDTT_Apply = nullptr;
    QPushButton* setup_VDTT_Font = nullptr;
    QPushButton* setup_VDTT_Save = nullptr;
    QPushButton* setup_VDTT_Load = nullptr;
    QLabel* TitleView = nullptr;
    QLabel* title_note = nullptr;  // the titles the recorder would show cut
    QProgressBar* setup_LevelIndicator = nullptr;
    Engine_Title_Renderer renderer;
    // Channels rebuilt since start, for tests and diagnostics.
    int rebuilds = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Rebuild(int channel);
    void Show_Preview();
    void Show_Clipped();
    int Channels() const;

    Engine& e_;
    Setup_Pages& pages_;
};

}  // namespace vistrel
