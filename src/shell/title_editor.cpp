/*
 * Lets the user edit channel titles and their font, and keeps the drawn bitmaps, the preview and
 * the "too wide" note in step with them. An edit goes to the engine first; Rebuild then has the
 * shared renderer redraw the channel and refreshes what depends on it. Loaded or received titles
 * take the other direction, from the engine into the fields, through Set_TITLE_Write. Apply is
 * handed to the setup pages, and Progress_Step, run from the tick, follows the upload and gives
 * editing back. That locked state is shared with the pages through setupView_enable.
 */
#include "shell/title_editor.h"

#include <QEvent>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "engine/engine_face.h"
#include "shell/setup_pages.h"

namespace vistrel {

namespace {
constexpr const char* kChannelProperty = "titleChannel";
}  // namespace

Title_Editor::Title_Editor(Engine& e, Setup_Pages& pages, QWidget* parent)
    : QWidget(parent), renderer(e), e_(e), pages_(pages) {
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    for (int c = 0; c < kTitleChannels; ++c) {
        setup_Title_ch_label[c] = new QLabel(QString("CH%1 :").arg(c + 1), this);
        QLineEdit* field = new QLineEdit(this);
        // The channel travels with the field as a property, so one event filter serves all the
        // fields.
        field->setProperty(kChannelProperty, c);
        field->installEventFilter(this);
        setup_Title_ch_label[c]->setBuddy(field);
        setup_Title_ch[c] = field;
        // Two columns of eight, as the recorder numbers its cameras.
        grid->addWidget(setup_Title_ch_label[c], c % 8, (c / 8) * 2);
        // Channel index 11 (CH12) lands in row 3, with its label in column 2 and its field in
        // column 3.
        grid->addWidget(field, c % 8, (c / 8) * 2 + 1);
        // textEdited fires for the user's typing but not for setText. With textChanged, filling
        // the fields in Set_TITLE_Write would write every title back to the engine.
        connect(field, &QLineEdit::textEdited, this, [this, c] { controlTextDidChange(c); });
    }
    outer->addLayout(grid);
    TitleView = new QLabel(this);
    TitleView->setFixedSize(kTitlePreviewWidth, kTitlePreviewHeight);
    TitleView->setStyleSheet("background-color: black;");
    outer->addWidget(TitleView, 0, Qt::AlignHCenter);
    // Says which titles the recorder would show cut; empty while all fit.
    title_note = new QLabel(this);
    title_note->setWordWrap(true);
    title_note->setStyleSheet("color: #b03000;");
    title_note->hide();
    outer->addWidget(title_note);
    auto* buttons = new QHBoxLayout();
    setup_VDTT_Font = new QPushButton("&Font...", this);
    setup_VDTT_Save = new QPushButton("&Save...", this);
    setup_VDTT_Load = new QPushButton("L&oad...", this);
    setup_VDTT_Apply = new QPushButton("Apply &titles", this);
    setup_LevelIndicator = new QProgressBar(this);
    setup_LevelIndicator->setRange(0, 100);
    setup_LevelIndicator->setValue(0);
    for (QWidget* w :
         std::initializer_list<QWidget*>{setup_VDTT_Font, setup_VDTT_Save, setup_VDTT_Load,
                                         setup_VDTT_Apply, setup_LevelIndicator}) {
        buttons->addWidget(w);
    }
    outer->addLayout(buttons);
    outer->addStretch(1);
    connect(setup_VDTT_Font, &QPushButton::clicked, this, [this] { Button_FontPanel(); });
    connect(setup_VDTT_Save, &QPushButton::clicked, this, [this] { Button_TITLE_Save(); });
    connect(setup_VDTT_Load, &QPushButton::clicked, this, [this] { Button_TITLE_load(); });
    connect(setup_VDTT_Apply, &QPushButton::clicked, this, [this] { pages_.Button_Setup_Apply(); });

    // These three defaults open modal dialogs. They are members so that they can be replaced after
    // construction.
    pick_font = [this](const QFont& current) -> std::optional<QFont> {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, current, this, "Title font");
        if (!ok) return std::nullopt;
        return font;
    };
    ask_save_path = [this] {
        return QFileDialog::getSaveFileName(this, "Save the titles", QString(),
                                            "Title files (*.vdt);;All files (*)");
    };
    ask_open_path = [this] {
        return QFileDialog::getOpenFileName(this, "Load titles", QString(),
                                            "Title files (*.vdt);;All files (*)");
    };
}

Title_Editor::~Title_Editor() = default;

// The recorder's count is capped at the size of the field arrays, so loops up to this value stay
// within them.
int Title_Editor::Channels() const {
    return std::min(Read_Setup_Status(e_).channels, static_cast<int32_t>(kTitleChannels));
}

bool Title_Editor::eventFilter(QObject* watched, QEvent* event) {
    // A click on a field (or reaching it by the keyboard) picks its channel
    // for the preview; the field is edited as usual.
    if (event->type() == QEvent::FocusIn) {
        const QVariant channel = watched->property(kChannelProperty);
        // Fields carry the property, so focus events from an object without it are ignored. The
        // event is passed on below and still reaches the field.
        if (channel.isValid()) focusInputField(channel.toInt());
    }
    return QWidget::eventFilter(watched, event);
}

void Title_Editor::Show_Channels(int channels) {
    for (int c = 0; c < kTitleChannels; ++c) {
        setup_Title_ch[c]->setVisible(c < channels);
        setup_Title_ch_label[c]->setVisible(c < channels);
    }
}

// The bitmap is redrawn first because the preview and the clipping note both read the renderer's
// result. Rebuilding a channel other than the selected one leaves the preview alone.
void Title_Editor::Rebuild(int channel) {
    renderer.setTitleImage(channel);
    ++rebuilds;
    if (channel == renderer.textField_Title_tag) Show_Preview();
    Show_Clipped();
}

void Title_Editor::Show_Clipped() {
    QStringList cut;
    const int channels = Channels();
    // Walks all the fields, not just the recorder's channels, so that a tooltip left from a
    // connection with more channels is cleared. The renderer is asked just about channels below
    // the count.
    for (int c = 0; c < kTitleChannels; ++c) {
        const bool clipped = c < channels && renderer.Title_Clipped(c);
        setup_Title_ch[c]->setToolTip(
            clipped ? "Wider than the picture's room for titles: the recorder shows it cut"
                    : QString());
        if (clipped) cut << QString("CH%1").arg(c + 1);
    }
    title_note->setText(cut.isEmpty() ? QString()
                                      : "Too wide, the recorder shows it cut: " + cut.join(", ") +
                                            " (a shorter title or a smaller "
                                            "font fits)");
    title_note->setVisible(!cut.isEmpty());
}

void Title_Editor::Show_Preview() {
    const std::vector<uint8_t>& px = renderer.TitleImage_show();
    // This QImage only points into the renderer's buffer. The copy below gives the pixmap pixels
    // of its own, so a later redraw cannot change or free them underneath it.
    const QImage image(px.data(), kTitlePreviewWidth, kTitlePreviewHeight, kTitlePreviewWidth * 4,
                       QImage::Format_RGBA8888_Premultiplied);
    TitleView->setPixmap(QPixmap::fromImage(image.copy()));
}

void Title_Editor::focusInputField(int channel) {
    // Has to be set before Rebuild, which refreshes the preview just for the selected channel.
    renderer.textField_Title_tag = channel;
    Rebuild(channel);
}

void Title_Editor::controlTextDidChange(int channel) {
    // The stored title (at most 63 bytes) is what is drawn and uploaded.
    static_cast<void>(
        Set_Title(e_, channel, setup_Title_ch[channel]->text().toUtf8().toStdString()));
    Rebuild(channel);
}

void Title_Editor::Button_FontPanel() {
    const Title_Font& current = renderer.titleFont(1);
    QFont shown(QString::fromStdString(current.name.empty() ? kTitleFallbackFont : current.name));
    // QFont accepts only point sizes above zero, so a stored size of 0 is shown as 1.
    shown.setPointSize(std::max(current.size_pt, 1));
    if (std::optional<QFont> font = pick_font(shown)) changeFont(*font);
}

void Title_Editor::changeFont(const QFont& font) {
    // Qt reports a point size of -1 for a font sized in pixels. A font set to 20 pixels therefore
    // passes 20 on.
    const int point_size = font.pointSize() > 0 ? font.pointSize() : font.pixelSize();
    renderer.changeFont(font.family().toStdString(), point_size);
    for (int c = 0, channels = Channels(); c < channels; ++c) Rebuild(c);
}

// Refills the page from the engine's title data, replacing whatever the fields held. The fonts are
// taken over before the loop so that the bitmaps are drawn with them.
void Title_Editor::Set_TITLE_Write() {
    const Title_Status titles = Read_Title_Status(e_);
    for (int c = 0; c < kTitleChannels; ++c) {
        setup_Title_ch[c]->setText(QString::fromStdString(titles.texts[static_cast<size_t>(c)]));
    }
    renderer.Fonts_From_Title_Data();
    for (int c = 0, channels = Channels(); c < channels; ++c) Rebuild(c);
}

// A flag of 1 enables editing and any other value disables it. The raw value is also stored in the
// pages, where Progress_Step looks for 0 to tell that an upload still holds the lock.
void Title_Editor::Mac_Video_Title_Edit_Enable(int flag) {
    pages_.setupView_enable = flag;
    const bool on = flag == 1;
    for (int c = 0; c < kTitleChannels; ++c) {
        setup_Title_ch[c]->setReadOnly(!on);
        setup_Title_ch[c]->setEnabled(on);
        setup_Title_ch_label[c]->setEnabled(on);
    }
    for (QPushButton* b : {setup_VDTT_Apply, setup_VDTT_Font, setup_VDTT_Save, setup_VDTT_Load})
        b->setEnabled(on);
}

void Title_Editor::Set_Setup_Level(int level) {
    setup_LevelIndicator->setValue(level);
}

// A failure is handled before the percentage and ends the step, so the bar stays at 0 and the
// fields are unlocked before the alert is shown.
void Title_Editor::Progress_Step() {
    if (const Title_Upload_Failure failure = Take_Title_Upload_Failure(e_);
        failure != Title_Upload_Failure::None) {
        const bool timed_out = failure == Title_Upload_Failure::Timed_Out;
        Set_Setup_Level(0);
        Mac_Video_Title_Edit_Enable(1);
        if (show_alert) {
            show_alert("Setup Information",
                       timed_out ? "The title upload failed: the recorder stopped asking for the "
                                   "titles."
                                 : "The title upload failed: the recorder ended it before it had "
                                   "every title.");
        }
        return;
    }
    const Title_Status titles = Read_Title_Status(e_);
    const uint32_t percent = titles.upload_percent;
    if (percent == 0) {
        // An upload whose last chunk and end came within one tick showed no
        // 100 percent: editing comes back all the same.
        if (titles.upload_complete && pages_.setupView_enable == 0) {
            // Happens once per upload: enabling sets setupView_enable to 1, so later ticks that
            // still see the upload as complete skip this.
            Set_Setup_Level(100);
            Mac_Video_Title_Edit_Enable(1);
        }
        return;
    }
    Set_Setup_Level(static_cast<int>(percent));
    if (percent == 100) Mac_Video_Title_Edit_Enable(1);
}

void Title_Editor::Button_TITLE_Save() {
    const QString path = ask_save_path();
    if (path.isEmpty()) return;
    const Title_File_Result saved = Save_Titles(e_, path.toLocal8Bit().toStdString());
    // show_alert may be unset, and calling an empty std::function throws, hence the test before
    // each use.
    if (!saved.ok && show_alert) {
        show_alert(
            "Setup Information",
            QString("The titles were not saved: %1.").arg(QString::fromStdString(saved.why)));
    }
}

// A cancelled dialog or a failed load returns before the refill, so the fields keep their text.
void Title_Editor::Button_TITLE_load() {
    const QString path = ask_open_path();
    if (path.isEmpty()) return;
    const Title_File_Result loaded = Load_Titles(e_, path.toLocal8Bit().toStdString());
    if (!loaded.ok) {
        if (show_alert) {
            show_alert(
                "Setup Information",
                QString("The titles were not loaded: %1.").arg(QString::fromStdString(loaded.why)));
        }
        return;
    }
    // Shown at once (the verb saw to it that the tick does not refill the page).
    Set_TITLE_Write();
}

}  // namespace vistrel
