// The link label: its markup, its wrapping to the control's width, the hit test that decides the
// hand cursor and the click, and how it paints links.

#include "gui/controls/LinkLabel.h"

#include "support/WindowDriver.h"
#include "ui/WindowMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// These tests create a link label inside a host window and check its parsing, wrapping, hit
// testing, clicks and painting. LinkWindow sets the order: create the label, give it a font, then
// call Init with the message that clicks are to send. The label's text passes from markup to
// display text, to wrapped lines, to link boundaries, and the tests read each of these stages.
// Expected positions are measured with the label's own font instead of being fixed numbers. Clicks
// come back to the host, which records sender and target.
const UINT WM_LINK_CLICKED = WM_USER + 1;

// The two vectors grow together, one entry in each for every click message.
class CLinkHost : public CWnd
{
public:
    std::vector<std::string> m_clicked;
    std::vector<const void*> m_senders;

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnEraseBkgnd(CDC* pDC)
    {
        CRect rc;
        GetClientRect(&rc);
        // A plain white background, so the colour test can tell text and links from what lies
        // behind them.
        pDC->FillSolidRect(&rc, RGB(255, 255, 255));
        return TRUE;
    }
    LRESULT OnLinkClicked(WPARAM wParam, LPARAM lParam)
    {
        m_senders.push_back((const void*)wParam);
        // The text is copied into a string of the host's own, so the record does not depend on how
        // long the sender's pointer stays valid.
        m_clicked.push_back((const char*)lParam);
        return 7;
    }
};

BEGIN_MESSAGE_MAP(CLinkHost, CWnd)
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_LINK_CLICKED, OnLinkClicked)
END_MESSAGE_MAP()

struct LinkWindow
{
    CLinkHost host;
    CLinkLabel label;
    BOOL bInit = FALSE;

    // Only windows that are looked at are shown: under wine without a window manager, every shown
    // window takes seconds to go away again.
    LinkWindow(const char* pszText, int nWidth, bool bFont = true, int nHeight = 120, bool bVisible = false)
    {
        host.CreateEx(0, nullptr, "Link label", WS_POPUP | (bVisible ? WS_VISIBLE : 0), 10, 10, nWidth + 20,
                      nHeight + 20, nullptr, nullptr);
        // The label keeps a margin of 10 pixels inside the host, so its client origin is 20,20 on
        // the screen.
        label.Create(pszText, WS_CHILD | WS_VISIBLE, CRect(10, 10, 10 + nWidth, 10 + nHeight), &host, 1078);
        if (bFont)
            label.SetFont((HFONT)::GetStockObject(DEFAULT_GUI_FONT));
        // Called after the font is set, since without a font Init returns false and the label gets
        // no lines.
        bInit = label.Init(WM_LINK_CLICKED);
    }

    std::string Display() const { return label.GetDisplayText().str(); }
    // The display text of each wrapped line.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        int nStart = 0;
        for (const CLinkLabel::LineRecord& line : label.GetLines())
        {
            // nEnd is the exclusive end of a line as an offset into the whole display text, so
            // each line starts where the one before it ended.
            lines.push_back(Display().substr(nStart, line.nEnd - nStart));
            nStart = line.nEnd;
        }
        return lines;
    }
    int TextWidth(const char* psz) const
    {
        CClientDC dc(label.m_hWnd);
        // The same font as the label's, otherwise the measured widths would not match its layout.
        CGdiSelection font(dc, ::GetStockObject(DEFAULT_GUI_FONT));
        return dc.GetTextExtent(psz, (int)strlen(psz)).cx;
    }
    std::string TargetAt(int x, int y) const
    {
        const CString* pTarget = label.HitTest(CPoint(x, y));
        // The brackets keep a link with an empty target, shown as [], apart from no link at all.
        return pTarget ? "[" + pTarget->str() + "]" : "none";
    }
};

std::vector<std::string> Targets(const CLinkLabel& label)
{
    std::vector<std::string> targets;
    for (const CString& strTarget : label.GetTargets())
        targets.push_back(strTarget.str());
    return targets;
}

// clang-format off
struct MarkupCase
{
    const char* pszText;
    const char* pszDisplay;
    std::vector<std::string> targets;
    std::vector<int> bounds;   // offsets, two per link
};
// The text up to the bar is the target, even if it holds a closing bracket, and a link without a
// bar has an empty target. A link at the end of the text is followed by an added space that lies
// outside its bounds: "Home: the page " has its link at 6 to 14. A link that is never closed runs
// to the end of the text and gets no such space.
const MarkupCase kMarkupCases[] = {
    {"See <help.htm|the help> now", "See the help now", {"help.htm"}, {4, 12}},
    {"Home: <http://127.0.0.1/|the page>", "Home: the page ", {"http://127.0.0.1/"}, {6, 14}},
    {"<a>b|c>", "c ", {"a>b"}, {0, 1}},
    {"plain text only", "plain text only", {}, {}},
    {"<no bar> here", "no bar here", {""}, {0, 6}},
    {"open <x|never closed", "open never closed", {"x"}, {5, 17}},
    {"<a|one> and <b|two>", "one and two ", {"a", "b"}, {0, 3, 8, 11}},
    {"", "", {}, {}},
};
// clang-format on

}   // namespace

TEST(LinkLabelTest, MarkupShowsTheLinkTextsAndKeepsTheirTargets)
{
    for (const MarkupCase& c : kMarkupCases)
    {
        LinkWindow window(c.pszText, 300);
        SCOPED_TRACE(c.pszText);
        EXPECT_TRUE(window.bInit);
        EXPECT_EQ(c.pszDisplay, window.Display());
        EXPECT_EQ(c.targets, Targets(window.label));
        std::vector<int> bounds;
        for (const CLinkLabel::BoundaryRecord& bound : window.label.GetBounds())
            bounds.push_back(bound.nOffset);
        EXPECT_EQ(c.bounds, bounds);
    }
}

TEST(LinkLabelTest, TextWrapsAtNewlinesAndAfterTheLastSpaceThatFits)
{
    // A newline ends the line and is shown as a space, so two in a row give a line holding just a
    // space. A word wider than the control is cut between characters, and even at width 0 each
    // line takes one character.
    struct WrapCase
    {
        const char* pszText;
        const char* pszFits;   // the control is exactly as wide as this text
        std::vector<std::string> lines;
    };
    // clang-format off
    const WrapCase cases[] = {
        {"one two three", "one two thr", {"one two ", "three"}},
        {"first\nsecond", "first second", {"first ", "second"}},
        {"abcdefghij", "abcde", {"abcde", "fghij"}},
        {"ab", "", {"a", "b"}},
        {"a\n\nb", "a b", {"a ", " ", "b"}},
    };
    // clang-format on
    for (const WrapCase& c : cases)
    {
        SCOPED_TRACE(c.pszText);
        // The text widths are needed before the tested window can be created, so an empty label
        // serves for measuring.
        LinkWindow probe("", 300);
        LinkWindow window(c.pszText, probe.TextWidth(c.pszFits));
        EXPECT_EQ(c.lines, window.Lines());
        // Newlines are replaced by spaces in the display text, so none may be left.
        EXPECT_EQ(std::string::npos, window.Display().find('\n'));
    }
}

TEST(LinkLabelTest, BoundariesLieOnTheLineAndAtTheXWhereTheirTextIs)
{
    LinkWindow probe("", 300);
    // Exactly as wide as the first line, so the link begins right at a line break and is itself
    // split at its space.
    const int nWidth = probe.TextWidth("Read the ");
    LinkWindow window("Read the <t|manual pages> firstly", nWidth);
    ASSERT_EQ((std::vector<std::string>{"Read the ", "manual ", "pages ", "firstly"}), window.Lines());
    const std::vector<CLinkLabel::BoundaryRecord>& bounds = window.label.GetBounds();
    // An assertion, because the lines below index both entries.
    ASSERT_EQ(2u, bounds.size());
    // The start falls at the end of line 0: it belongs to line 1 at x 0.
    EXPECT_EQ(1, bounds[0].nLine);
    EXPECT_EQ(0, bounds[0].nX);
    EXPECT_EQ(2, bounds[1].nLine);
    EXPECT_EQ(window.TextWidth("pages"), bounds[1].nX);
}

TEST(LinkLabelTest, HitTestFindsTheLinkUnderThePointOnly)
{
    LinkWindow window("See <help.htm|the help> now\n<second|next line>", 300);
    const int h = window.label.GetLineHeight();
    // With a height of 0 the rows of the cases below would fall together.
    ASSERT_GT(h, 0);
    const int xLinkStart = window.TextWidth("See ");
    // Measured from the start of the line, so it is the x just after the link's last letter.
    const int xLinkEnd = window.TextWidth("See the help");
    struct HitCase
    {
        int x, y;
        const char* pszExpected;
    };
    // The points lie close to both sides of the link, so a hit area reaching too far left or right
    // is noticed.
    const HitCase cases[] = {
        {xLinkStart + 2, h / 2, "[help.htm]"},
        {xLinkEnd - 1, h - 1, "[help.htm]"},
        {xLinkStart - 1, h / 2, "none"},
        {xLinkEnd + 1, h / 2, "none"},
        {2, h + 2, "[second]"},
        {window.TextWidth("next line") + 2, h + 2, "none"},
        {2, 2 * h + 2, "none"},   // below the last line
        {-1, 2, "none"},          // outside the client area
    };
    for (const HitCase& c : cases)
        EXPECT_EQ(c.pszExpected, window.TargetAt(c.x, c.y)) << c.x << "," << c.y;
}

TEST(LinkLabelTest, AControlWithoutAFontParsesButNeverHitsAndNeverCrashes)
{
    // A static that never got WM_SETFONT has no font: no lines, no line height.
    LinkWindow window("See <help.htm|the help> now", 300, false);
    EXPECT_FALSE(window.bInit);
    EXPECT_EQ("See the help now", window.Display());
    EXPECT_TRUE(window.label.GetLines().empty());
    // Without lines no height may give a hit, whether at the top edge or further down.
    for (int y : {0, 5, 50})
        EXPECT_EQ("none", window.TargetAt(20, y));
    ::SetCursorPos(40, 25);
    // The cursor at 40,25 on the screen is 20,5 in the label, a point inside its client area, so
    // the refusal comes from the missing lines.
    EXPECT_FALSE(window.label.OnClick());
    EXPECT_FALSE(window.label.OnSetCursor());
    window.label.UpdateWindow();
}

TEST(LinkLabelTest, AClickOnALinkSendsItsTargetToTheDialog)
{
    LinkWindow window("See <help.htm|the help> now", 300);
    RECT rc;
    window.label.GetWindowRect(&rc);
    // The middle of the first line, in screen coordinates as SetCursorPos takes them.
    const int y = rc.top + window.label.GetLineHeight() / 2;
    ::SetCursorPos(rc.left + window.TextWidth("See th"), y);
    // The handlers take no point and go by the cursor's position, so it has to be set before each
    // pair of calls.
    EXPECT_TRUE(window.label.OnSetCursor());
    // LoadCursor returns the same shared handle for a system cursor each time, so the handles can
    // be compared.
    EXPECT_EQ(::LoadCursor(nullptr, IDC_HAND), ::GetCursor());
    EXPECT_TRUE(window.label.OnClick());
    ::SetCursorPos(rc.left + window.TextWidth("See the help n"), y);
    EXPECT_FALSE(window.label.OnClick());
    EXPECT_FALSE(window.label.OnSetCursor());
    // One entry after two clicks: the second, on plain text, sent nothing.
    EXPECT_EQ(std::vector<std::string>{"help.htm"}, window.host.m_clicked);
    EXPECT_EQ(std::vector<const void*>{&window.label}, window.host.m_senders);
}

TEST(LinkLabelTest, LinksArePaintedBlueAndUnderlinedAndTheRestInTheTextColour)
{
    // Shown on the display, because the test reads the pixels of the painted window.
    LinkWindow window("Plain <t|linked> plain", 300, true, 40, true);
    window.host.UpdateWindow();
    window.label.RedrawWindow();
    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> pixels;
    ASSERT_TRUE(CWindowDriver::Capture(window.label.m_hWnd, nWidth, nHeight, pixels));
    CWindowDriver::SaveScreenshot(window.label.m_hWnd, "link_label");
    const int xLink = window.TextWidth("Plain ");
    const int xLinkEnd = window.TextWidth("Plain linked");
    const int h = window.label.GetLineHeight();
    int nBluePlain = 0, nBlueLink = 0, nDarkPlain = 0, nUnderline = 0;
    // Only the first line and two rows below it are scanned, and never more rows than were
    // captured.
    for (int y = 0; y < h + 2 && y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
        {
            const DWORD px = pixels[y * nWidth + x];   // 0x00RRGGBB
            // Blue must be strong with red and green weak, so blended edge pixels count neither as
            // blue nor as dark.
            const bool bBlue = (px & 0xFF) > 0xC0 && ((px >> 8) & 0xFF) < 0x60 && ((px >> 16) & 0xFF) < 0x60;
            const bool bDark = (px & 0xFF) < 0x60 && ((px >> 8) & 0xFF) < 0x60 && ((px >> 16) & 0xFF) < 0x60;
            const bool bInLink = x >= xLink && x < xLinkEnd;
            // The comparison adds 1 or 0, so each sum is a count of pixels.
            nBlueLink += bInLink && bBlue;
            nBluePlain += !bInLink && bBlue;
            nDarkPlain += !bInLink && bDark;
            // Counts from the last three rows of the line downwards, where the underline is drawn.
            nUnderline += bInLink && bBlue && y >= h - 3;
        }
    EXPECT_GT(nBlueLink, 20);
    EXPECT_EQ(0, nBluePlain);
    EXPECT_GT(nDarkPlain, 20);
    // A solid underline gives at least one blue pixel for each column, so asking for half the
    // link's width leaves a margin.
    EXPECT_GT(nUnderline, (xLinkEnd - xLink) / 2) << "the underline runs under the link";
}
