// Every static text of every dialog of the product fits its control, measured as the dialog
// manager lays it out: the dialog's own font at its point size, dialog units from that font's
// average character, and the control's word wrapping.
#include "tests/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
// One static text of a dialog template, its box in dialog units.
struct StaticText
{
    WORD nDialogId;
    DWORD nControlId;
    DWORD nStyle;
    RECT rcUnits;
    std::wstring strText;
};

// A dialog template as the dialog manager reads it: the font and the static texts.
struct DialogLayout
{
    WORD nPointSize = 0;
    WORD nWeight = FW_NORMAL;
    BYTE bItalic = FALSE;
    BYTE nCharSet = DEFAULT_CHARSET;
    std::wstring strFace;
    std::vector<StaticText> texts;
};

// Reads the template's fields in order; every read stays inside the resource.
class CTemplateReader
{
public:
    CTemplateReader(const BYTE* pData, size_t nSize) : m_pData(pData), m_nSize(nSize) {}

    bool Failed() const { return m_bFailed; }

    template <typename T> T Read()
    {
        T value{};
        if (m_nPos + sizeof(T) > m_nSize)
        {
            m_bFailed = true;
            return value;
        }
        memcpy(&value, m_pData + m_nPos, sizeof(T));
        m_nPos += sizeof(T);
        return value;
    }

    std::wstring ReadString()
    {
        std::wstring str;
        for (WCHAR ch; !m_bFailed && (ch = Read<WCHAR>()) != 0;)
            str += ch;
        return str;
    }

    // A name or an ordinal (0xFFFF and the number); an ordinal comes back as "#n".
    std::wstring ReadNameOrOrdinal()
    {
        const WCHAR chFirst = Read<WCHAR>();
        if (chFirst == 0)
            return std::wstring();
        if (chFirst == 0xFFFF)
            return L"#" + std::to_wstring(Read<WORD>());
        return chFirst + ReadString();
    }

    void AlignToDword() { m_nPos = (m_nPos + 3) & ~size_t(3); }

    void Skip(size_t nBytes) { m_nPos += nBytes; }

private:
    const BYTE* m_pData;
    size_t m_nSize;
    size_t m_nPos = 0;
    bool m_bFailed = false;
};

bool IsStaticClass(const std::wstring& strClass)
{
    return strClass == L"#130" || _wcsicmp(strClass.c_str(), L"Static") == 0;
}

// Texts a static control draws: left, centred or right aligned, wrapped or not.
bool IsTextStyle(DWORD nStyle)
{
    switch (nStyle & SS_TYPEMASK)
    {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP:
        return true;
    default:
        return false;
    }
}

bool ParseDialog(WORD nDialogId, const BYTE* pData, size_t nSize, DialogLayout& layout)
{
    CTemplateReader reader(pData, nSize);
    const WORD nVersion = reader.Read<WORD>();
    const WORD nSignature = reader.Read<WORD>();
    const bool bExtended = nVersion == 1 && nSignature == 0xFFFF;
    DWORD nStyle = 0;
    if (bExtended)
    {
        reader.Read<DWORD>(); // help id
        reader.Read<DWORD>(); // extended style
        nStyle = reader.Read<DWORD>();
    }
    else
    {
        nStyle = MAKELONG(nVersion, nSignature);
        reader.Read<DWORD>(); // extended style
    }
    const WORD nItems = reader.Read<WORD>();
    reader.Skip(4 * sizeof(short));
    reader.ReadNameOrOrdinal(); // menu
    reader.ReadNameOrOrdinal(); // class
    reader.ReadString();        // caption
    if (nStyle & (DS_SETFONT | DS_SHELLFONT))
    {
        layout.nPointSize = reader.Read<WORD>();
        if (bExtended)
        {
            layout.nWeight = reader.Read<WORD>();
            layout.bItalic = reader.Read<BYTE>();
            layout.nCharSet = reader.Read<BYTE>();
        }
        layout.strFace = reader.ReadString();
    }
    for (WORD nItem = 0; nItem < nItems && !reader.Failed(); ++nItem)
    {
        reader.AlignToDword();
        StaticText text = {};
        text.nDialogId = nDialogId;
        if (bExtended)
        {
            reader.Read<DWORD>(); // help id
            reader.Read<DWORD>(); // extended style
            text.nStyle = reader.Read<DWORD>();
        }
        else
        {
            text.nStyle = reader.Read<DWORD>();
            reader.Read<DWORD>(); // extended style
        }
        const short x = reader.Read<short>(), y = reader.Read<short>();
        const short cx = reader.Read<short>(), cy = reader.Read<short>();
        text.rcUnits = {x, y, x + cx, y + cy};
        text.nControlId = bExtended ? reader.Read<DWORD>() : reader.Read<WORD>();
        const std::wstring strClass = reader.ReadNameOrOrdinal();
        text.strText = reader.ReadNameOrOrdinal();
        reader.Skip(reader.Read<WORD>());
        if (IsStaticClass(strClass) && IsTextStyle(text.nStyle) && !text.strText.empty() && text.strText[0] != L'#')
            layout.texts.push_back(text);
    }
    return !reader.Failed();
}

std::string Narrow(const std::wstring& str)
{
    std::string strOut(::WideCharToMultiByte(CP_UTF8, 0, str.c_str(), -1, nullptr, 0, nullptr, nullptr), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, str.c_str(), -1, &strOut[0], (int)strOut.size(), nullptr, nullptr);
    strOut.resize(strOut.size() - 1);
    for (size_t nPos; (nPos = strOut.find_first_of("\r\n")) != std::string::npos;)
        strOut.replace(nPos, 1, strOut[nPos] == '\n' ? "\\n" : "\\r");
    return strOut;
}

// Measures the dialog's texts in its font and lists each that does not fit its box.
class CDialogMeasure
{
public:
    explicit CDialogMeasure(const DialogLayout& layout) : m_hDC(::CreateCompatibleDC(nullptr))
    {
        const int nHeight = -::MulDiv(layout.nPointSize, ::GetDeviceCaps(m_hDC, LOGPIXELSY), 72);
        m_hFont = ::CreateFontW(nHeight, 0, 0, 0, layout.nWeight, layout.bItalic, FALSE, FALSE, layout.nCharSet,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                layout.strFace.c_str());
        m_hOldFont = ::SelectObject(m_hDC, m_hFont);
        // The dialog manager's base units: the average width of the Latin letters and the
        // font's height.
        TEXTMETRICW metrics = {};
        ::GetTextMetricsW(m_hDC, &metrics);
        SIZE size = {};
        static const WCHAR szLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        ::GetTextExtentPoint32W(m_hDC, szLetters, 52, &size);
        m_nBaseX = (size.cx / 26 + 1) / 2;
        m_nBaseY = metrics.tmHeight;
        WCHAR szFace[LF_FACESIZE] = {};
        ::GetTextFaceW(m_hDC, LF_FACESIZE, szFace);
        m_strActualFace = szFace;
    }

    ~CDialogMeasure()
    {
        ::SelectObject(m_hDC, m_hOldFont);
        ::DeleteObject(m_hFont);
        ::DeleteDC(m_hDC);
    }

    CDialogMeasure(const CDialogMeasure&) = delete;
    CDialogMeasure& operator=(const CDialogMeasure&) = delete;

    const std::wstring& ActualFace() const { return m_strActualFace; }

    // Empty when the text fits; else what it needs and what it has, in pixels.
    std::string Misfit(const StaticText& text) const
    {
        const int nWidth = ::MulDiv(text.rcUnits.right - text.rcUnits.left, m_nBaseX, 4);
        const int nHeight = ::MulDiv(text.rcUnits.bottom - text.rcUnits.top, m_nBaseY, 8);
        UINT nFormat = DT_CALCRECT | DT_EXPANDTABS;
        if (text.nStyle & SS_NOPREFIX)
            nFormat |= DT_NOPREFIX;
        const DWORD nType = text.nStyle & SS_TYPEMASK;
        if (nType == SS_SIMPLE || nType == SS_LEFTNOWORDWRAP)
            nFormat |= DT_SINGLELINE;
        else
            nFormat |= DT_WORDBREAK;
        RECT rc = {0, 0, nWidth, 0};
        const std::wstring strShown = ShownText(text.strText);
        ::DrawTextW(m_hDC, strShown.c_str(), -1, &rc, nFormat);
        if (rc.right <= nWidth && rc.bottom <= nHeight)
            return std::string();
        std::ostringstream out;
        out << "dialog " << text.nDialogId << ", control " << (int)(short)text.nControlId << ": \""
            << Narrow(text.strText) << "\" needs " << rc.right << "x" << rc.bottom << " px, has " << nWidth << "x"
            << nHeight;
        return out.str();
    }

private:
    // A link label's text holds links as "<target|text>", of which only the text is shown.
    static std::wstring ShownText(const std::wstring& strText)
    {
        std::wstring strShown;
        for (size_t i = 0; i < strText.size(); ++i)
        {
            const size_t nBar = strText[i] == L'<' ? strText.find(L'|', i) : std::wstring::npos;
            const size_t nEnd = nBar == std::wstring::npos ? std::wstring::npos : strText.find(L'>', nBar);
            if (nEnd == std::wstring::npos)
            {
                strShown += strText[i];
                continue;
            }
            strShown += strText.substr(nBar + 1, nEnd - nBar - 1);
            i = nEnd;
        }
        return strShown;
    }

    HDC m_hDC;
    HFONT m_hFont = nullptr;
    HGDIOBJ m_hOldFont = nullptr;
    int m_nBaseX = 0;
    int m_nBaseY = 0;
    std::wstring m_strActualFace;
};

struct DialogSource
{
    HMODULE hModule;
    std::vector<std::string>* pMisfits;
    int nDialogs;
};

BOOL CALLBACK CheckDialog(HMODULE hModule, LPCSTR, LPSTR pszName, LONG_PTR lParam)
{
    DialogSource& source = *reinterpret_cast<DialogSource*>(lParam);
    HRSRC hResource = ::FindResourceA(hModule, pszName, MAKEINTRESOURCEA(5));
    HGLOBAL hData = hResource ? ::LoadResource(hModule, hResource) : nullptr;
    const BYTE* pData = hData ? static_cast<const BYTE*>(::LockResource(hData)) : nullptr;
    const WORD nId = IS_INTRESOURCE(pszName) ? (WORD)(ULONG_PTR)pszName : 0;
    DialogLayout layout;
    if (pData == nullptr || !ParseDialog(nId, pData, ::SizeofResource(hModule, hResource), layout))
    {
        source.pMisfits->push_back("dialog " + std::to_string(nId) + " could not be read");
        return TRUE;
    }
    ++source.nDialogs;
    CDialogMeasure measure(layout);
    for (const StaticText& text : layout.texts)
    {
        const std::string strMisfit = measure.Misfit(text);
        if (!strMisfit.empty())
            source.pMisfits->push_back(strMisfit + " (font \"" + Narrow(layout.strFace) + "\" " +
                                       std::to_string(layout.nPointSize) + " pt, drawn with \"" +
                                       Narrow(measure.ActualFace()) + "\")");
    }
    return TRUE;
}

// A binary of the product, and whether it has dialogs of its own.
struct ProductBinary
{
    std::string strName;
    bool bHasDialogs;
};

std::vector<ProductBinary> ProductBinaries()
{
    std::vector<ProductBinary> binaries;
    for (const auto& list : {std::make_pair(VK_DIALOG_BINARIES, true), std::make_pair(VK_PLAIN_BINARIES, false)})
    {
        std::istringstream in(list.first);
        for (std::string strName; std::getline(in, strName, '|');)
            binaries.push_back({strName, list.second});
    }
    return binaries;
}

class DialogTextFit : public testing::TestWithParam<ProductBinary>
{
};

// A binary named as having dialogs must have some; one that has none is skipped, saying so.
TEST_P(DialogTextFit, EveryStaticTextFitsItsControl)
{
    const ProductBinary& binary = GetParam();
    const std::string strPath = GetTestBinFolder() + binary.strName;
    HMODULE hModule = ::LoadLibraryExA(strPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(nullptr, hModule) << strPath;
    std::vector<std::string> misfits;
    DialogSource source = {hModule, &misfits, 0};
    ::EnumResourceNamesA(hModule, MAKEINTRESOURCEA(5), CheckDialog, reinterpret_cast<LONG_PTR>(&source));
    ::FreeLibrary(hModule);
    if (source.nDialogs == 0 && misfits.empty())
    {
        ASSERT_FALSE(binary.bHasDialogs) << binary.strName << " has no dialogs to check";
        GTEST_SKIP() << binary.strName << " has no dialogs";
    }
    std::string strAll;
    for (const std::string& strMisfit : misfits)
        strAll += "\n  " + strMisfit;
    EXPECT_TRUE(misfits.empty()) << binary.strName << ", " << source.nDialogs << " dialogs:" << strAll;
}

std::string BinaryTestName(const testing::TestParamInfo<ProductBinary>& info)
{
    std::string strName;
    for (char ch : info.param.strName)
        strName += isalnum((unsigned char)ch) ? ch : '_';
    return strName;
}

INSTANTIATE_TEST_SUITE_P(Product, DialogTextFit, testing::ValuesIn(ProductBinaries()), BinaryTestName);

// A template of one dialog in "MS Shell Dlg" 8 pt with one static text of the style and size.
std::vector<BYTE> OneTextDialog(const std::wstring& strText, DWORD nStyle, short cx, short cy)
{
    std::vector<WORD> words;
    auto putDword = [&](DWORD nValue) {
        words.push_back(LOWORD(nValue));
        words.push_back(HIWORD(nValue));
    };
    auto putString = [&](const std::wstring& str) {
        words.insert(words.end(), str.begin(), str.end());
        words.push_back(0);
    };
    putDword(DS_SETFONT | WS_POPUP);
    putDword(0);
    words.insert(words.end(), {1, 0, 0, 200, 100, 0, 0});   // one item, the box, no menu, no class
    putString(L"Fit");
    words.push_back(8);
    putString(L"MS Shell Dlg");
    if (words.size() % 2 != 0)
        words.push_back(0);
    putDword(WS_CHILD | WS_VISIBLE | nStyle);
    putDword(0);
    words.insert(words.end(), {7, 7, (WORD)cx, (WORD)cy, 100, 0xFFFF, 0x0082});
    putString(strText);
    words.push_back(0);
    const BYTE* pBytes = reinterpret_cast<const BYTE*>(words.data());
    return std::vector<BYTE>(pBytes, pBytes + words.size() * sizeof(WORD));
}

struct FitCase
{
    const wchar_t* pszText;
    DWORD nStyle;
    short cx, cy;
    bool bFits;
};

// The check itself finds a text that is cut: too wide for one line, or wrapped onto more lines
// than its box holds.
TEST(DialogTextFitCheck, FindsTextsThatDoNotFitTheirControls)
{
    // clang-format off
    const FitCase cases[] = {
        { L"OK",                                                  SS_LEFT,            40, 8,  true },
        { L"A text far too long for its box",                     SS_LEFTNOWORDWRAP,  40, 8,  false },
        { L"A text that wraps onto a second line",                SS_LEFT,            80, 24, true },
        { L"A text that wraps onto a second line",                SS_LEFT,            80, 8,  false },
        { L"<open|Link> text",                                    SS_LEFT,            45, 8,  true },
    };
    // clang-format on
    for (const FitCase& c : cases)
    {
        const std::vector<BYTE> data = OneTextDialog(c.pszText, c.nStyle, c.cx, c.cy);
        DialogLayout layout;
        ASSERT_TRUE(ParseDialog(1, data.data(), data.size(), layout));
        ASSERT_EQ(1u, layout.texts.size());
        const std::string strMisfit = CDialogMeasure(layout).Misfit(layout.texts[0]);
        EXPECT_EQ(c.bFits, strMisfit.empty()) << Narrow(c.pszText) << ": " << strMisfit;
    }
}
} // namespace
