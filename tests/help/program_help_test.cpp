// The help renderer: --help text that fits a terminal, manual pages whose
// text man reads as text, and the help of the three programs as shipped.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/client_help.h"
#include "cli/cli_help.h"
#include "help/program_help.h"
#include "sim/recorder_help.h"

namespace vistrel::help {
namespace {

// Line ends are dropped, so a line's size is its text alone. Blank lines stay as empty strings,
// and a newline at the end of the text adds no further line.
std::vector<std::string> Split_Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The three ShippedHelp tests walk this list, so a program missing from it goes unchecked. Only
// addresses are kept: each function has to return a reference to an object that outlives the call.
std::vector<const Program*> Shipped() {
    return {&Client_Help(), &cli::Cli_Help(), &sim::Recorder_Help()};
}

TEST(RoffEscape, TextIsReadAsText) {
    // Each backslash is doubled for C++, so the first result is really \-\-channel. A dot or a
    // quote mark that opens a line would make roff read it as a request; the zero-width \& in
    // front prevents that, after a newline inside the text too. A backslash becomes \e, which
    // prints as one.
    struct Case {
        const char* text;
        const char* roff;
    } cases[] = {
        {"--channel", "\\-\\-channel"},
        {"C:\\dir", "C:\\edir"},
        {".SH not a request", "\\&.SH not a request"},
        {"'quoted' first", "\\&'quoted' first"},
        {"a\n.br", "a\n\\&.br"},
        {"FILE.png and 'x'", "FILE.png and 'x'"},  // inside a line, nothing to escape
    };
    for (const Case& c : cases) EXPECT_EQ(Roff_Escape(c.text), c.roff) << c.text;
}

TEST(Wrap, FillsParagraphsAndKeepsExamples) {
    const std::string text =
        "one two three four five six seven eight nine ten\n\n"
        "  kept   as   it   stands, however long it is and whatever it holds\n"
        "after the example";
    // The width includes the indent: two blanks and "one two three four" make exactly 20 columns
    // and fit, while "eight" would take the second line from 16 to 22. A line that starts with
    // blanks is an example: it is indented but neither filled nor cut, even past the width.
    EXPECT_EQ(Wrap(text, 2, 20),
              "  one two three four\n"
              "  five six seven\n"
              "  eight nine ten\n"
              "\n"
              "    kept   as   it   stands, however long it is and whatever it holds\n"
              "  after the example\n");
}

TEST(Wrap, NeverBreaksInsideQuotesOrBrackets) {
    const std::string text = "aaaa --at \"YYYY-MM-DD HH:MM:SS\" [--name NAME] bb";
    // The quoted time is 21 columns wide and the bracket 13, so at the narrow widths they must
    // stick out past the limit whole. From 48 columns on the whole text fits on one line.
    for (size_t width = 8; width < 50; ++width) {
        const std::string out = Wrap(text, 0, width);
        EXPECT_NE(out.find("\"YYYY-MM-DD HH:MM:SS\""), std::string::npos) << out;
        EXPECT_NE(out.find("[--name NAME]"), std::string::npos) << out;
    }
}

TEST(HelpText, OptionTextsShareAColumnAndLongLabelsGoAbove) {
    Program p;
    p.name = "prog";
    p.usage = {"[options]"};
    // The second label takes 38 columns with its indent and ends past the column where the texts
    // start, so its text moves to the next line, in that same column.
    p.options = {{"--out", "FILE", "where to write"},
                 {"--a-very-long-option", "SOME:LONG:VALUE", "what it does"}};
    EXPECT_EQ(Help_Text(p),
              "usage: prog [options]\n"
              "  --out FILE                where to write\n"
              "  --a-very-long-option SOME:LONG:VALUE\n"
              "                            what it does\n");
}

TEST(ManualPage, UsageMarksLiteralsAndPlaceholdersAndEscapesText) {
    Program p;
    p.name = "prog";
    p.summary = "does things";
    p.usage = {"--at \"YYYY-MM-DD HH:MM:SS\" [--size WxH]"};
    p.description = "First.\n\n.TH would be a request";
    p.options = {{"--size", "WxH", "the size"}};
    // Version and date are passed in, so the page does not depend on the day or the build.
    const std::string page = Manual_Page(p, "1.2.3", "2027-01-05");
    // rfind with position 0 can match only at the very start, so this also checks that nothing
    // comes before the title line.
    EXPECT_EQ(page.rfind(".TH \"PROG\" 1 \"2027-01-05\" \"prog 1.2.3\"", 0), 0u) << page;
    EXPECT_NE(page.find("prog \\- does things\n"), std::string::npos);
    // Options bold, what the user fills in italic, blanks inside quotes and
    // brackets unbreakable.
    EXPECT_NE(page.find("\\fB\\-\\-at\\fR \"\\fIYYYY\\-MM\\-DD\\fR\\ \\fIHH:MM:SS\\fR\""),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("[\\fB\\-\\-size\\fR\\ \\fIWxH\\fR]"), std::string::npos) << page;
    EXPECT_NE(page.find("\\&.TH would be a request"), std::string::npos);
    // The order of the three lines matters: man takes the line after .TP as the label and what
    // follows as its indented text.
    EXPECT_NE(page.find(".TP\n\\fB\\-\\-size\\fR \\fIWxH\\fR\nthe size\n"), std::string::npos);
}

// Every line that starts with a dot is one of the requests the renderer
// writes: no text of the shipped help turns into a request.
TEST(ShippedHelp, ManualPagesHoldOnlyTheirOwnRequests) {
    // Compared as prefixes. Those ending in a blank must be followed by an argument; a request the
    // renderer newly learns to write has to be added here.
    const std::vector<std::string> requests = {".TH ", ".SH ", ".SS ", ".PP", ".TP",
                                               ".RS ", ".RE",  ".nf",  ".fi", ".SY ",
                                               ".YS",  ".BR ", ".ad ", ".nh"};
    for (const Program* p : Shipped()) {
        for (const std::string& line : Split_Lines(Manual_Page(*p, "0", "2027-01-05"))) {
            // The empty test comes first because a blank line has no first character to look at.
            if (line.empty() || line[0] != '.') continue;
            bool known = false;
            for (const std::string& r : requests) known = known || line.rfind(r, 0) == 0;
            EXPECT_TRUE(known) << p->name << ": " << line;
        }
    }
}

// The help of every program and of every command fits 79 columns.
TEST(ShippedHelp, FitsATerminal) {
    for (const Program* p : Shipped()) {
        // Three kinds of text are measured: the program's help and, for each command, its own help
        // and its usage, which is rendered separately.
        std::vector<std::string> texts = {Help_Text(*p)};
        for (const Command& c : p->commands) {
            texts.push_back(Command_Help_Text(*p, c));
            texts.push_back(Usage_Text(*p, c));
        }
        for (const std::string& text : texts) {
            for (const std::string& line : Split_Lines(text)) {
                EXPECT_LE(line.size(), 79u) << p->name << ": " << line;
            }
        }
    }
}

TEST(ShippedHelp, EveryOptionAndCommandSaysWhatItDoes) {
    for (const Program* p : Shipped()) {
        EXPECT_FALSE(p->summary.empty()) << p->name;
        EXPECT_FALSE(p->description.empty()) << p->name;
        // A copy, so that the commands' options can be added without changing the shipped help.
        std::vector<Option> all = p->options;
        for (const Command& c : p->commands) {
            EXPECT_FALSE(c.summary.empty()) << c.name;
            EXPECT_FALSE(c.text.empty()) << c.name;
            all.insert(all.end(), c.options.begin(), c.options.end());
        }
        for (const Option& o : all) EXPECT_FALSE(o.text.empty()) << p->name << " " << o.name;
    }
}

TEST(FindCommand, ByName) {
    const Program& cli = cli::Cli_Help();
    // Stops the test on a null result, which the next line would dereference. Part of a name, such
    // as "backu", finds nothing.
    ASSERT_NE(Find_Command(cli, "backup"), nullptr);
    EXPECT_EQ(Find_Command(cli, "backup")->name, "backup");
    EXPECT_EQ(Find_Command(cli, "backu"), nullptr);
}

}  // namespace
}  // namespace vistrel::help
