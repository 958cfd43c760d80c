// The channel-title tab on Qt's offscreen platform: which channels a change
// rebuilds, the preview, the font sizes of a picked font and of titles that
// arrived, the enabling around an upload (and its failure), and Save and
// Load of a title file through the tab.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <memory>

#include "core/time_source.h"
#include "engine/engine.h"
#include "engine/headless_window.h"
#include "engine/inet_main.h"
#include "screen_shot.h"
#include "services/Setup_Apply.h"
#include "services/vdtt_command_service.h"
#include "shell/setup_pages.h"
#include "shell/title_editor.h"

using namespace vistrel;
using namespace vistrel::testing;

namespace {

// One title tab on a real engine, with no recorder behind it. Members are destroyed in reverse
// order, so the pages go before the engine they were built on, and the engine before its clock and
// window. ed is borrowed from pages and must not be deleted here.
struct Tab {
    ManualTimeSource time;
    HeadlessWindow window;
    std::unique_ptr<Engine> e = std::make_unique<Engine>(time, window);
    std::unique_ptr<Setup_Pages> pages;
    Title_Editor* ed = nullptr;
    QStringList alerts;

    explicit Tab(int32_t channels) {
        if (INET_FormCreate(*e) != 0) qFatal("the engine did not start");
        // The channel count goes into both the recorder's reply and max_channels before the pages
        // are built, because the tab's fields are laid out for that count.
        put_u32le(e->inet.inet_pivot[0].second_reply + kInetChannelsAt,
                  static_cast<uint32_t>(channels));
        e->max_channels = channels;
        pages = std::make_unique<Setup_Pages>(*e);
        // Alerts are collected as "title/message" instead of being shown, so a test can count
        // them. The lambda holds this, so a Tab has to stay where it was built.
        pages->show_alert = [this](const QString& t, const QString& m) { alerts << t + "/" + m; };
        pages->initSetupView();
        ed = pages->title_editor;
    }
    VDTT_PIVOT_STRUCT_H& state() { return e->vdtt.vdtt_pivot[0]; }
    // Counts the set bits of one channel's title image. Each size class has its own image length,
    // and 0 means that nothing is drawn.
    int Lit(int size_class, int channel) {
        int n = 0;
        const uint8_t* b = state().image_set[size_class][channel];
        for (uint32_t i = 0; i < kTitleSizeClass[size_class].image_bytes; ++i)
            n += __builtin_popcount(b[i]);
        return n;
    }
    // Looks only at the second byte of each four-byte pixel, so a constant value in another byte,
    // such as alpha, does not make a blank preview count as lit.
    bool Preview_Lit() {
        const std::vector<uint8_t>& px = ed->renderer.TitleImage_show();
        for (size_t i = 1; i < px.size(); i += 4) {
            if (px[i] != 0) return true;
        }
        return false;
    }
    // Stands in for a user's edit: the text is set from code, then the edit handler is called by
    // hand. The handler must run once per call, as the first test counts exactly one rebuild.
    void Type(int channel, const QString& text) {
        ed->setup_Title_ch[channel]->setText(text);
        ed->controlTextDidChange(channel);
    }
};

}  // namespace

// Each test builds its own Tab, so no titles, alerts or rebuild counts carry over from one to the
// next.
class Title_Editor_Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void typingRebuildsOnlyItsChannelAndThePreviewOnlyWhenClicked() {
        Tab t(16);
        t.ed->focusInputField(0);
        // Taken after the click on field 0, so that only the typing is counted.
        const int before = t.ed->rebuilds;
        t.Type(2, "Garage");
        QCOMPARE(t.ed->rebuilds, before + 1);
        QCOMPARE(VDTT_Title_Text(t.state(), 2), std::string("Garage"));
        // One edit must draw the title in all four size classes, while the neighbouring channels 1
        // and 3 stay blank.
        for (int s = 0; s < 4; ++s) QVERIFY(t.Lit(s, 2) > 20);
        QCOMPARE(t.Lit(1, 1), 0);
        QCOMPARE(t.Lit(1, 3), 0);
        QVERIFY(!t.Preview_Lit());  // field 1 was the one clicked
        t.ed->focusInputField(2);
        QVERIFY(t.Preview_Lit());
        // Channel 2 is now the clicked one, so emptying it has to blank the preview without
        // another click.
        t.Type(2, "");
        QVERIFY(!t.Preview_Lit());
        QCOMPARE(t.Lit(0, 2), 0);
    }

    // A title wider than the picture's room for it is drawn cut: the tab says
    // so beside the titles, names the camera and marks its field; a title
    // that fits again clears the note.
    void aTitleTooWideIsSaidToBeCut() {
        Tab t(16);
        QVERIFY(t.ed->title_note != nullptr);
        struct Case {
            int channel;
            QString text;
            bool cut;
        };
        // Order matters: channel 4 goes from fitting to cut and back, and channel 5 from cut to
        // empty, so the mark is seen to clear as well as to appear.
        const Case cases[] = {
            {4, "Garage", false},
            {4, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", true},  // 30 wide letters
            {5, QString(63, QChar('M')), true},
            {4, "Gate", false},
            {5, "", false},
        };
        for (const Case& c : cases) {
            t.Type(c.channel, c.text);
            QVERIFY2(t.ed->renderer.Title_Clipped(c.channel) == c.cut, qPrintable(c.text));
            QCOMPARE(t.ed->setup_Title_ch[c.channel]->toolTip().contains("cut"), c.cut);
        }
        t.Type(4, QString(40, QChar('W')));
        t.Type(9, QString(40, QChar('W')));
        QVERIFY(!t.ed->title_note->isHidden());
        if (Shots_Wanted()) {
            t.ed->focusInputField(4);
            t.pages->setupView->setCurrentWidget(t.pages->titleItem);
            t.pages->resize(760, 560);
            Show_For_Shots(*t.pages);
            Save_Shot(*t.pages, "title-too-wide");
        }
        // Channels count from 0 and the note from 1: channels 4 and 9 are named CH5 and CH10.
        QVERIFY2(t.ed->title_note->text().contains("CH5, CH10"),
                 qPrintable(t.ed->title_note->text()));
        t.Type(4, "A");
        t.Type(9, "B");
        QVERIFY(t.ed->title_note->isHidden());
    }

    void aPickedFontSetsTheRatioAndRebuildsTheRecordersChannels() {
        Tab t(8);
        // The tab is never shown here, so isVisible() would be false for every field.
        // isVisibleTo() tells whether a field would appear along with the tab.
        QVERIFY(t.ed->setup_Title_ch[7]->isVisibleTo(t.ed));
        QVERIFY(!t.ed->setup_Title_ch[8]->isVisibleTo(t.ed));
        QVERIFY(!t.ed->setup_Title_ch_label[15]->isVisibleTo(t.ed));
        t.Type(0, "Wide title");
        const int lit_before = t.Lit(0, 0);
        const int before = t.ed->rebuilds;
        QFont big("DejaVu Sans");
        big.setPointSize(48);
        // Takes the place of the font dialog. The font is held by reference and has to outlive the
        // button call.
        t.ed->pick_font = [&big](const QFont&) { return std::optional<QFont>(big); };
        t.ed->Button_FontPanel();
        // One rebuild for each of the recorder's 8 channels, not for all 16 fields.
        QCOMPARE(t.ed->rebuilds, before + 8);
        QCOMPARE(get_i32le(t.state().title_data + kTitleFontRatioAt), 100);
        // Point sizes by size class, largest first. They do not scale evenly with the picked font:
        // 48 points give ratio 100 and 45 points in class 0, while 8 points give ratio 27 and 12
        // points.
        const int expected[] = {45, 36, 29, 22};
        for (int s = 0; s < 4; ++s) QCOMPARE(t.ed->renderer.titleFont(s).size_pt, expected[s]);
        QVERIFY(t.Lit(0, 0) > lit_before);  // larger letters
        QFont small("DejaVu Sans");
        small.setPointSize(8);
        t.ed->changeFont(small);
        QCOMPARE(get_i32le(t.state().title_data + kTitleFontRatioAt), 27);
        QCOMPARE(t.ed->renderer.titleFont(0).size_pt, 12);
        QCOMPARE(t.ed->renderer.titleFont(3).size_pt, 6);
    }

    void arrivedTitlesFillTheFieldsAndTheirFontsFollowTheRatio() {
        Tab t(16);
        uint8_t* d = t.state().title_data;
        // Written straight into the title block as if received. The lengths include the closing
        // zero: 8 letters and 1 here, 11 and 1 for the font name.
        std::memcpy(d + kTitleTextAt + 4 * kTitleTextSize, "Car park", 9);
        std::memcpy(d + kTitleFontNameAt, "DejaVu Sans", 12);
        put_u32le(d + kTitleFontRatioAt, 60);
        t.pages->Setup_Page_Step(0, 5);
        QCOMPARE(t.ed->setup_Title_ch[4]->text(), QString("Car park"));
        const int expected[] = {21, 16, 13, 10};
        for (int s = 0; s < 4; ++s) QCOMPARE(t.ed->renderer.titleFont(s).size_pt, expected[s]);
        QCOMPARE(t.ed->renderer.titleFont(0).name, std::string("DejaVu Sans"));
        // Nothing was typed, so this image can only come from the arrived text.
        QVERIFY(t.Lit(2, 4) > 10);
    }

    void applyDisablesEditingUntilTheUploadEndsOrFails() {
        Tab t(16);
        t.pages->Select_Tab_Id(kSetupPageTitles);
        t.ed->setup_VDTT_Apply->click();
        QCOMPARE(t.state().upload_active, 1u);
        QCOMPARE(t.pages->setupView_enable, 0);
        QVERIFY(t.ed->setup_Title_ch[0]->isReadOnly());
        QVERIFY(!t.ed->setup_VDTT_Font->isEnabled());
        t.pages->setupView->setCurrentIndex(0);
        QCOMPARE(t.pages->Selected_Tab(), kSetupPageTitles);  // the tab stays
        // The page step turns bytes sent into a percentage: half the total shows as 50, and
        // editing stays off.
        t.state().sent_bytes = kTitleTotalBytes / 2;
        t.pages->Setup_Page_Step(0, 0);
        QCOMPARE(t.ed->setup_LevelIndicator->value(), 50);
        QCOMPARE(t.pages->setupView_enable, 0);
        // upload_active is not touched by the test here; the full byte count is enough to give
        // editing back.
        t.state().sent_bytes = kTitleTotalBytes;
        t.pages->Setup_Page_Step(0, 0);
        QCOMPARE(t.pages->setupView_enable, 1);
        QVERIFY(!t.ed->setup_Title_ch[0]->isReadOnly());

        // An upload the recorder stops asking for: editing comes back with a message.
        t.ed->setup_VDTT_Apply->click();
        QCOMPARE(t.pages->setupView_enable, 0);
        // Exactly the timeout, not a millisecond more, must already count as expired. The check
        // marks the failure, and the page step after it reports it.
        t.time.advance_ms(kTitleUploadTimeoutMs);
        VDTT_Check_Upload_Timeout(*t.e, t.state());
        t.pages->Setup_Page_Step(0, 0);
        QCOMPARE(t.pages->setupView_enable, 1);
        QVERIFY(t.ed->setup_VDTT_Apply->isEnabled());
        // A single alert also shows that the first, completed upload raised none.
        QCOMPARE(t.alerts.size(), 1);
        QVERIFY(t.alerts[0].contains("failed"));
    }

    // The recorder's end can arrive in the tick that sent the last chunk:
    // the end leaves no progress to read, and 100 percent was never shown.
    void anUploadEndedWithinTheTickOfItsLastChunkGivesEditingBack() {
        Tab t(16);
        t.pages->Select_Tab_Id(kSetupPageTitles);
        t.ed->setup_VDTT_Apply->click();
        // Rounded down twice, hence 98 and not 99: of 250 bytes, for example, 247 would be sent,
        // which is 98.8 percent.
        t.state().sent_bytes = kTitleTotalBytes * 99 / 100;
        t.pages->Setup_Page_Step(0, 0);
        QCOMPARE(t.ed->setup_LevelIndicator->value(), 98);
        QCOMPARE(t.pages->setupView_enable, 0);
        // Every byte went out, then the end: as the title service leaves them.
        for (uint32_t area : {16u, 1u, 2u, 3u, 4u})
            t.state().sent.Mark(area, 0, static_cast<uint32_t>(VDTT_Area(t.state(), area).size()));
        t.state().upload_active = 0;
        // Read as a byte count this is a small part of the total, so completion has to be told
        // from the marked areas, not from the progress.
        t.state().sent_bytes = 100;
        t.pages->Setup_Page_Step(0, 0);
        QCOMPARE(t.pages->setupView_enable, 1);
        QVERIFY(!t.ed->setup_Title_ch[0]->isReadOnly());
        QCOMPARE(t.ed->setup_LevelIndicator->value(), 100);
        QVERIFY(t.alerts.isEmpty());

        // An end before every byte went out is a failure, said as before.
        t.ed->setup_VDTT_Apply->click();
        // After this Apply only area 16 is marked, so the upload ends with areas 1 to 4 still to
        // go.
        t.state().sent.Mark(16, 0, 1152);
        t.state().upload_active = 0;
        t.state().upload_failed = kTitleUploadIncomplete;
        t.state().sent_bytes = 0;
        t.pages->Setup_Page_Step(0, 0);
        QCOMPARE(t.pages->setupView_enable, 1);
        QCOMPARE(t.alerts.size(), 1);
        QVERIFY(t.alerts[0].contains("failed"));
    }

    void titlesRoundTripThroughAFileAndABadFileSaysWhy() {
        QTemporaryDir dir;
        const QString path = dir.filePath("cameras.vdt");
        Tab t(16);
        // The first and last channels are used, so a shift or a short read at either end of the
        // titles would show.
        t.Type(0, "Entrance");
        t.Type(15, "Back door");
        t.ed->ask_save_path = [&path] { return path; };
        t.ed->Button_TITLE_Save();
        QVERIFY(t.alerts.isEmpty());
        // The file has one fixed size, however few titles are filled in.
        QCOMPARE(QFileInfo(path).size(), qint64(kTitleFileSize));
        // Changed after saving, so that a load that did nothing would fail the checks below.
        t.Type(0, "Changed");
        t.ed->ask_open_path = [&path] { return path; };
        t.ed->Button_TITLE_load();
        QCOMPARE(t.ed->setup_Title_ch[0]->text(), QString("Entrance"));
        QCOMPARE(t.ed->setup_Title_ch[15]->text(), QString("Back door"));
        // The engine's own titles must follow the file too, not just the text fields.
        QCOMPARE(VDTT_Title_Text(t.state(), 0), std::string("Entrance"));

        QFile bad(dir.filePath("bad.vdt"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray(64, 'x'));
        // Closing flushes the 64 bytes to disk before the tab reads the file.
        bad.close();
        t.ed->ask_open_path = [&bad] { return bad.fileName(); };
        t.ed->Button_TITLE_load();
        QCOMPARE(t.alerts.size(), 1);
        QVERIFY(t.alerts[0].contains("not a title file"));
        // A refused file leaves the titles loaded before it in place.
        QCOMPARE(t.ed->setup_Title_ch[0]->text(), QString("Entrance"));
    }
};

// Creates the QApplication before any test runs; the widgets in Tab cannot be built without one.
QTEST_MAIN(Title_Editor_Test)
#include "title_editor_test.moc"
