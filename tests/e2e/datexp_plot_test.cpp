// datexp /G from the command line: the default extension, the exclusion with /U and /M,
// names that reach the SVG escaped, and the forms of a batch (one page, or refused).
#include <gtest/gtest.h>

#include <string>

#include "e2e/harness.h"

namespace {

const std::string kExample = std::string(DX_SOURCE_DIR) + "/examples/RUN1.46D";

class DatexpPlot : public ::testing::Test {
protected:
    void SetUp() override { e2e::WriteFile(dir / "RUN1.46D", e2e::ReadFile(kExample)); }
    e2e::RunResult Datexp(const std::vector<std::string>& args) {
        return e2e::Run("datexp", args, dir.path());
    }
    e2e::TempDir dir;
};

TEST_F(DatexpPlot, FormatSwitchesFirstServed) {
    struct Case {
        std::vector<std::string> args;
        const char* written;
    } cases[] = {
        {{"RUN1.46D", "/G"}, "RUN1.SVG"},       {{"RUN1.46D", "/g", "/U"}, "RUN1.SVG"},
        {{"RUN1.46D", "/U", "/G", "/PResp,1,3,Ref,2,-3"}, "RUN1.UFF"}, {{"RUN1.46D", "/M", "/G"}, "RUN1.MAT"},
        {{"RUN1.46D", "/G", "/M"}, "RUN1.SVG"},
    };
    for (const Case& c : cases) {
        for (const char* f : {"RUN1.SVG", "RUN1.UFF", "RUN1.MAT", "RUN1.ASC"})
            std::remove((dir / f).c_str());
        e2e::RunResult r = Datexp(c.args);
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_TRUE(e2e::Exists(dir / c.written)) << c.written << r.out;
        EXPECT_FALSE(e2e::Exists(dir / "RUN1.ASC"));
    }
    // /A does not append one SVG document to another.
    Datexp({"RUN1.46D", "/G", "/A"});
    std::string once = e2e::ReadFile(dir / "RUN1.SVG");
    EXPECT_EQ(once.find("<?xml", 1), std::string::npos);
    e2e::RunResult r = Datexp({"RUN1.46D", "/Gx"});
    EXPECT_NE(r.out.find("\nWarning:----- Bad switch #G, ignore trailing data"), std::string::npos);
    std::string svg = e2e::ReadFile(dir / "RUN1.SVG");
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

TEST_F(DatexpPlot, NamesReachTheTitleEscaped) {
    // A name with markup characters and a code page 437 byte. (Windows names hold no '<',
    // and under Wine a host name's byte that is no UTF-8 comes back as U+FFFD.)
    const bool windows = e2e::TestingWindowsBuild();
    std::string name = windows ? "R&'1.46D" : "R&<'1\xE6.46D";
    e2e::WriteFile(dir / name, e2e::ReadFile(kExample));
    e2e::RunResult r = Datexp({name, "OUT.SVG", "/G"});
    ASSERT_EQ(r.code, 0) << r.out;
    std::string svg = e2e::ReadFile(dir / "OUT.SVG");
    EXPECT_NE(svg.find(windows ? ">R&amp;&#39;1.46D:" : ">R&amp;&lt;&#39;1\xC2\xB5.46D:"),
              std::string::npos);
}

TEST_F(DatexpPlot, BatchesGoToOnePageOrAreRefused) {
    e2e::WriteFile(dir / "RUN2.46D", e2e::ReadFile(kExample));
    e2e::RunResult r = Datexp({"*.46D", "ALL.SVG", "/G"});
    EXPECT_NE(r.out.find("\nOutput file error: Process aborted"), std::string::npos);
    EXPECT_FALSE(e2e::Exists(dir / "ALL.SVG"));

    for (const char* page : {"INDEX.HTM", "PAGE.HTML"}) {
        r = Datexp({"*.46D", page, "/G"});
        ASSERT_EQ(r.code, 0) << r.out;
        std::string html = e2e::ReadFile(dir / page);
        EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u) << page;
        size_t one = html.find("<h2>RUN1.46D &#8212; &lt;F2/ F1&gt;</h2>");
        size_t two = html.find("<h2>RUN2.46D &#8212; ");
        EXPECT_NE(one, std::string::npos);
        EXPECT_LT(one, two);
        EXPECT_EQ(html.substr(html.size() - 16), "</body>\n</html>\n");
        // Written afresh, not appended to a page of an earlier run.
        EXPECT_EQ(html.find("<!DOCTYPE", 1), std::string::npos);
    }
    r = Datexp({"*.46D", "INDEX.HTML", "/G"});
    r = Datexp({"*.46D", "INDEX.HTML", "/G"});
    EXPECT_EQ(e2e::ReadFile(dir / "INDEX.HTML").find("<!DOCTYPE", 1), std::string::npos);
    // A pattern without a match writes no page.
    r = Datexp({"*.46W", "NONE.HTML", "/G"});
    EXPECT_NE(r.out.find("\nError opening input file: Process aborted"), std::string::npos);
    EXPECT_FALSE(e2e::Exists(dir / "NONE.HTML"));
}

}  // namespace
