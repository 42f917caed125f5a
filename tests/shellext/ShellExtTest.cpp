// The Explorer extension as Explorer uses it: registered with regsvr32, created by its class
// identifier, initialised with the shell's own data object of real files, folders and a drive,
// its item put on a real menu and picked; the command line reaches a recording vk.exe beside the
// DLL, and vk's own parser must find exactly the selected paths in it.
#include "gui/app/CommandLine.h"

#include "ExplorerSteps.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/RegistryText.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <list>
#include <string>
#include <vector>

using namespace ExplorerSteps;

namespace
{
// Registration must write this identifier under the class's TypeLib key, and LoadRegTypeLib must
// find version 1.0 of the library through it.
const char* const kLibid = "{4B054C30-0C9B-4CB3-B088-6C5A028F9AA0}";
// Shared by every shell extension on the machine: registration adds one value here, named by the
// class identifier, and unregistration may remove only that value.
const char* const kApprovedKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";
const char* const kHelpText = "Add selected files or folders to backup set.";

// The extension and the vk stand-in, side by side in a scratch folder as they are installed.
class CShellExtScene
{
public:
    // The recorder is copied under the name vk.exe because the extension is expected to start the
    // vk.exe in its own folder. The recorder then writes its command line to "vk.exe.txt" beside
    // itself.
    CShellExtScene() : m_folder("shellext")
    {
        ::CopyFileA((GetTestBinFolder() + "VKShellExt.dll").c_str(), Dll().c_str(), FALSE);
        ::CopyFileA((GetTestBinFolder() + "CommandRecorder.exe").c_str(), Vk().c_str(), FALSE);
    }

    std::string Dll() const { return m_folder / "VKShellExt.dll"; }
    std::string Vk() const { return m_folder / "vk.exe"; }
    const CTestTempFolder& Folder() const { return m_folder; }

    // Returns regsvr32's exit code, 0 for success. "/s" suppresses its message boxes, which would
    // otherwise hold up the test, and the quotes keep a DLL path with blanks in one piece.
    DWORD Regsvr32(const char* pszOptions) const
    {
        return RunProgramToEnd(std::string("regsvr32.exe /s ") + pszOptions + " \"" + Dll() + "\"");
    }

private:
    CTestTempFolder m_folder;
};

// The scene registered for the test's lifetime.
class CRegisteredScene : public CShellExtScene
{
public:
    // The base class has copied the DLL before this body runs. A constructor has no result to
    // return, so the outcome is kept and each test asserts IsRegistered() first.
    CRegisteredScene() { m_bRegistered = Regsvr32("") == 0; }
    // Runs before the base's folder member is destroyed, so regsvr32 can still load the DLL to
    // unregister it.
    ~CRegisteredScene() { Regsvr32("/u"); }
    bool IsRegistered() const { return m_bRegistered; }

private:
    bool m_bRegistered = false;
};

// A data object that holds a drop list made here: what another program (or a file system
// that allows any name) could hand over, beyond what real files here can be.
class CDropDataObject : public IDataObject
{
public:
    // Builds the names part of a CF_HDROP block: each path with its own null, then one more null.
    // {"C:\a", "C:\b"} becomes C:\a, null, C:\b, null, null.
    explicit CDropDataObject(const std::vector<std::string>& paths)
    {
        for (const std::string& strPath : paths)
            m_strList += strPath + '\0';
        // The list ends with an empty name; an empty list is that name alone.
        m_strList += paths.empty() ? std::string(2, '\0') : std::string(1, '\0');
    }

    // Hands out the object without counting a reference, which fits the fixed AddRef and Release
    // below.
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IDataObject)
        {
            *ppv = this;
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The object lives on the test's stack, so counting is only pretended: the results never reach
    // 0 and nothing deletes it. The test's scope alone decides how long it lives.
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    // Answers only for CF_HDROP in global memory, and makes a new block on each call, so a
    // receiver may free its copy without touching m_strList.
    STDMETHOD(GetData)(FORMATETC* pFormat, STGMEDIUM* pMedium) override
    {
        if (pFormat->cfFormat != CF_HDROP || !(pFormat->tymed & TYMED_HGLOBAL))
            return DV_E_FORMATETC;
        // A medium handed over as TYMED_HGLOBAL has to be a movable block; it holds the header
        // with the names directly behind it.
        HGLOBAL hGlobal = ::GlobalAlloc(GMEM_MOVEABLE, sizeof(DROPFILES) + m_strList.size());
        BYTE* pData = static_cast<BYTE*>(::GlobalLock(hGlobal));
        DROPFILES header = {};
        // pFiles is the offset from the start of the block to the first name. fWide stays 0 from
        // the initialiser, which marks the names as ANSI, matching the char data copied below.
        header.pFiles = sizeof(DROPFILES);
        memcpy(pData, &header, sizeof(header));
        memcpy(pData + sizeof(header), m_strList.data(), m_strList.size());
        ::GlobalUnlock(hGlobal);
        pMedium->tymed = TYMED_HGLOBAL;
        pMedium->hGlobal = hGlobal;
        // With no release object set, the block belongs to the receiver, whose ReleaseStgMedium
        // frees it.
        pMedium->pUnkForRelease = nullptr;
        return S_OK;
    }
    STDMETHOD(GetDataHere)(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHOD(QueryGetData)(FORMATETC* pFormat) override { return pFormat->cfFormat == CF_HDROP ? S_OK : DV_E_FORMATETC; }
    STDMETHOD(GetCanonicalFormatEtc)(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    STDMETHOD(SetData)(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHOD(EnumFormatEtc)(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    STDMETHOD(DAdvise)(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHOD(DUnadvise)(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHOD(EnumDAdvise)(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    // Holds embedded nulls, so it must be copied by size(); c_str() semantics would stop after the
    // first path.
    std::string m_strList;
};

// What vk makes of the line: the include option's paths; other options fail the check.
std::list<std::string> PathsVkReads(const std::string& strCommandLine, bool& bOpen, std::string& strOthers)
{
    // Parses with vk's own option table, so the check covers how vk splits and unquotes the line,
    // not only how the line looks.
    CCommandLineOptions options;
    BuildCommandLineOptions(options);
    CCommandLineArgs args;
    args.Parse(strCommandLine.c_str(), options);
    bOpen = args.HasOption(CommandLineOption::Open);
    // Any further option is collected as "number=value ", so a path that leaks out of its quotes
    // and turns into an option shows up in the failure message. The caller passes strOthers in
    // empty, as it is only appended to.
    for (const auto& value : args.m_mapValues)
        if (value.first != CommandLineOption::Include && value.first != CommandLineOption::Open)
            strOthers += std::to_string(value.first) + "=" + value.second + " ";
    std::string strInclude;
    args.GetOption(CommandLineOption::Include, strInclude);
    return SplitOptionValue(strInclude);
}

// The exact text the extension must produce. Each path brings its own trailing blank, so two
// blanks stand before the last option: "C:\t\vk.exe" \include "C:\a"  \open.
std::string ExpectedLine(const std::string& strVk, const std::vector<std::string>& paths)
{
    std::string strLine = "\"" + strVk + "\" \\include ";
    for (const std::string& strPath : paths)
        strLine += "\"" + strPath + "\" ";
    return strLine + " \\open";
}
} // namespace

TEST(ShellExtTest, RegistrationWritesEveryKeyAndUnregistrationTakesThemBack)
{
    // Uses the plain scene, not the registered one, because the test runs both registration steps
    // itself and looks at the registry after each.
    CShellExtScene scene;
    const std::string strClsidKey = std::string("CLSID\\") + kClsid;
    const struct
    {
        HKEY hRoot;
        std::string strKey;
        // Null stands for the key's default value.
        const char* pszValue;
        std::string strData;
    } entries[] = {
        { HKEY_CLASSES_ROOT, "VKShellExt.VKShExt.1", nullptr, "Vaultkeep Explorer Integration" },
        { HKEY_CLASSES_ROOT, "VKShellExt.VKShExt.1\\CLSID", nullptr, kClsid },
        { HKEY_CLASSES_ROOT, "VKShellExt.VKShExt", nullptr, "Vaultkeep Explorer Integration" },
        { HKEY_CLASSES_ROOT, "VKShellExt.VKShExt\\CLSID", nullptr, kClsid },
        { HKEY_CLASSES_ROOT, "VKShellExt.VKShExt\\CurVer", nullptr, "VKShellExt.VKShExt.1" },
        { HKEY_CLASSES_ROOT, strClsidKey, nullptr, "Vaultkeep Explorer Integration" },
        { HKEY_CLASSES_ROOT, strClsidKey + "\\ProgID", nullptr, "VKShellExt.VKShExt.1" },
        { HKEY_CLASSES_ROOT, strClsidKey + "\\VersionIndependentProgID", nullptr, "VKShellExt.VKShExt" },
        { HKEY_CLASSES_ROOT, strClsidKey + "\\InprocServer32", nullptr, scene.Dll() },
        { HKEY_CLASSES_ROOT, strClsidKey + "\\InprocServer32", "ThreadingModel", "Apartment" },
        { HKEY_CLASSES_ROOT, strClsidKey + "\\TypeLib", nullptr, kLibid },
        { HKEY_CLASSES_ROOT, "*\\ShellEx\\ContextMenuHandlers\\Vaultkeep", nullptr, kClsid },
        { HKEY_CLASSES_ROOT, "Directory\\ShellEx\\ContextMenuHandlers\\Vaultkeep", nullptr, kClsid },
        { HKEY_CLASSES_ROOT, "Drive\\ShellEx\\ContextMenuHandlers\\Vaultkeep", nullptr, kClsid },
        { HKEY_LOCAL_MACHINE, kApprovedKey, kClsid, "Vaultkeep" },
    };
    // A stale key below the class is replaced whole.
    ::RegSetValueA(HKEY_CLASSES_ROOT, (strClsidKey + "\\Stale").c_str(), REG_SZ, "x", 1);

    // Stops here on failure, since every check below would only repeat that nothing was
    // registered.
    ASSERT_EQ(0u, scene.Regsvr32(""));
    for (const auto& entry : entries)
        EXPECT_EQ(entry.strData, ReadRegistryText(entry.hRoot, entry.strKey, entry.pszValue)) << entry.strKey;
    // This key is checked for existence alone, as it has no row in the table.
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, strClsidKey + "\\Programmable"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, strClsidKey + "\\Stale"));
    {
        // The inner block closes COM before regsvr32 unregisters the server.
        ComApartment apartment;
        ITypeLib* pTypeLib = nullptr;
        // Proves more than the TypeLib entry does: the library must be registered as 1.0 and
        // really load from the place it names.
        ASSERT_EQ(S_OK, ::LoadRegTypeLib(ParseGuid(kLibid), 1, 0, 0, &pTypeLib));
        BSTR bstrName = nullptr, bstrHelp = nullptr;
        // Index -1 asks for the documentation of the library itself instead of one of its types.
        EXPECT_EQ(S_OK, pTypeLib->GetDocumentation(-1, &bstrName, &bstrHelp, nullptr, nullptr));
        EXPECT_STREQ(L"VKSHELLEXTLib", bstrName);
        EXPECT_STREQ(L"VKShellExt 1.0 Type Library", bstrHelp);
        ::SysFreeString(bstrName);
        ::SysFreeString(bstrHelp);
        // Released by hand, and before the apartment's destructor closes COM at the end of the
        // block.
        pTypeLib->Release();
    }

    ASSERT_EQ(0u, scene.Regsvr32("/u"));
    for (const auto& entry : entries)
        EXPECT_EQ("<missing>", ReadRegistryText(entry.hRoot, entry.strKey, entry.pszValue)) << entry.strKey;
    // A missing value does not prove that its key is gone, so the keys the extension owns are
    // checked on their own.
    for (const char* pszKey : { "VKShellExt.VKShExt.1", "VKShellExt.VKShExt" })
        EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, pszKey)) << pszKey;
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, strClsidKey));
    // These parents belong to Windows and other programs. An unregistration that deleted too high
    // up would break them, so they must survive.
    for (const char* pszKey : { "CLSID", "*\\ShellEx\\ContextMenuHandlers", "Directory\\ShellEx\\ContextMenuHandlers",
                                "Drive\\ShellEx\\ContextMenuHandlers" })
        EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, pszKey)) << pszKey;
    EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kApprovedKey));
    ComApartment apartment;
    ITypeLib* pTypeLib = nullptr;
    // The type library has its own registration outside the table, so its removal is shown by the
    // load failing.
    EXPECT_NE(S_OK, ::LoadRegTypeLib(ParseGuid(kLibid), 1, 0, 0, &pTypeLib));
}

TEST(ShellExtTest, SelectedFilesFoldersAndDrivesReachVkWholeAndQuoted)
{
    CRegisteredScene scene;
    ASSERT_TRUE(scene.IsRegistered());
    const CTestTempFolder& folder = scene.Folder();
    // The files make the selected paths exist, which the shell needs to parse them into item ids.
    // Several names are chosen to be mistaken for something else: apostrophes, blanks, a leading
    // dash, and words that look like options.
    folder.File("data\\a.txt");
    folder.File("data\\b.txt");
    folder.File("data\\My Files\\c.txt");
    folder.File("Bob's Files\\d.txt");
    folder.File("Backup\\e.txt");
    folder.File("x' -stop 'y\\f.txt");
    folder.File("-backup\\g.txt");
    folder.File("open\\h.txt");
    // The first three characters, such as "C:\". Its quoted form ends in a backslash right before
    // the closing quote, and the parser must not read that pair as an escaped quote.
    const std::string strRoot = folder.Path().substr(0, 3);   // the drive of the scratch folder
    // Paths selected together share one parent folder, because CreateShellDataObject takes the
    // folder from the first path and only the last id from the others.
    const std::vector<std::vector<std::string>> selections = {
        { folder / "data\\a.txt" },
        { folder / "data\\a.txt", folder / "data\\b.txt", folder / "data\\My Files" },
        { folder / "data" },
        { strRoot },
        { folder / "Bob's Files", folder / "Backup", folder / "open" },
        { folder / "x' -stop 'y", folder / "-backup" },
    };
    // Declared after the scene and before the COM pointers. Destruction runs backwards: the
    // pointers are released, the apartment unloads the unused DLL, and only then does the scene
    // unregister it.
    ComApartment apartment;
    size_t nStarted = 0;
    for (const auto& selection : selections)
    {
        const std::string strCase = selection.front() + " (" + std::to_string(selection.size()) + ")";
        ComPtr<IDataObject> data;
        ASSERT_EQ(S_OK, CreateShellDataObject(selection, &data.p)) << strCase;
        ComPtr<IShellExtInit> init;
        // A new extension for each selection, so nothing can carry over from the round before.
        ASSERT_EQ(S_OK, CreateExtension(&init.p)) << strCase;
        ASSERT_EQ(S_OK, init->Initialize(nullptr, data.p, nullptr)) << strCase;
        EXPECT_EQ("Add to Backup Set", ShowMenuAndPick(init.p)) << strCase;
        // The recorder is a separate process, so its line may arrive after the pick has returned.
        // All rounds append to the same record, so the expected count rises by one each time.
        ASSERT_TRUE(WaitForRecordedCommands(scene.Vk(), ++nStarted)) << strCase;

        // The newest line belongs to this selection, as the wait above has already seen it arrive.
        const std::string strLine = ReadRecordedCommands(scene.Vk()).back();
        EXPECT_EQ(ExpectedLine(scene.Vk(), selection), strLine) << strCase;
        bool bOpen = false;
        std::string strOthers;
        const std::list<std::string> paths = PathsVkReads(strLine, bOpen, strOthers);
        // Compares the order as well as the names.
        EXPECT_EQ(std::list<std::string>(selection.begin(), selection.end()), paths) << strCase;
        EXPECT_TRUE(bOpen) << strCase;
        EXPECT_EQ("", strOthers) << strCase;
    }
}

TEST(ShellExtTest, DroppedListsOfAnyLengthAreTakenWholeAndUnquotableNamesNever)
{
    CRegisteredScene scene;
    ASSERT_TRUE(scene.IsRegistered());
    // 3 + 300 + 1 + 300 = 604 characters, well over MAX_PATH's 260.
    const std::string strLong = "C:\\" + std::string(300, 'l') + "\\" + std::string(300, 'm');
    std::vector<std::string> many;
    // Ten paths of 212 characters and fifty of 213 make 12,770 before quotes and blanks, which
    // still fits the 32,767 characters Windows allows for a command line.
    for (int i = 0; i < 60; ++i)
        many.push_back("C:\\folder " + std::to_string(i) + "\\" + std::string(200, 'n'));
    const struct
    {
        const char* pszCase;
        std::vector<std::string> dropped;
        // Names holding a double quote are left out and the others kept. In the third case the
        // quote after x would end the quoted path and let \backup be read as an option.
        std::vector<std::string> taken;   // empty: Initialize refuses, no item
    } cases[] = {
        { "a path longer than MAX_PATH", { strLong }, { strLong } },
        { "a list longer than any fixed buffer", many, many },
        { "a name that would close the quotes", { "C:\\x\" \\backup \"y", "C:\\kept" }, { "C:\\kept" } },
        { "only names that cannot be quoted", { "C:\\a\"b" }, {} },
        { "an empty list", {}, {} },
    };
    ComApartment apartment;
    size_t nStarted = 0;
    for (const auto& c : cases)
    {
        // Declared before the extension pointer, so it outlives the extension, which its fixed
        // reference count could not ensure.
        CDropDataObject data(c.dropped);
        ComPtr<IShellExtInit> init;
        ASSERT_EQ(S_OK, CreateExtension(&init.p)) << c.pszCase;
        const HRESULT hr = init->Initialize(nullptr, &data, nullptr);
        if (c.taken.empty())
        {
            EXPECT_EQ(E_INVALIDARG, hr) << c.pszCase;
            // Skips the rise of nStarted: a refused list starts no program, so the next accepted
            // case must not wait for an extra line.
            continue;
        }
        ASSERT_EQ(S_OK, hr) << c.pszCase;
        EXPECT_EQ("Add to Backup Set", ShowMenuAndPick(init.p)) << c.pszCase;
        ASSERT_TRUE(WaitForRecordedCommands(scene.Vk(), ++nStarted)) << c.pszCase;
        const std::string strLine = ReadRecordedCommands(scene.Vk()).back();
        EXPECT_EQ(ExpectedLine(scene.Vk(), c.taken), strLine) << c.pszCase;
        bool bOpen = false;
        std::string strOthers;
        EXPECT_EQ(std::list<std::string>(c.taken.begin(), c.taken.end()), PathsVkReads(strLine, bOpen, strOthers)) << c.pszCase;
        EXPECT_EQ("", strOthers) << c.pszCase;
    }
}

TEST(ShellExtTest, SecondInitializeReplacesTheSelectionAndDefaultOnlyMenusGetNoItem)
{
    CRegisteredScene scene;
    ASSERT_TRUE(scene.IsRegistered());
    ComApartment apartment;
    ComPtr<IShellExtInit> init;
    ASSERT_EQ(S_OK, CreateExtension(&init.p));
    CDropDataObject first({ "C:\\first" });
    CDropDataObject second({ "C:\\second a", "C:\\second b" });
    ASSERT_EQ(S_OK, init->Initialize(nullptr, &first, nullptr));
    // The same object is initialised twice. If the paths were added up, C:\first would show in the
    // recorded line at the end.
    ASSERT_EQ(S_OK, init->Initialize(nullptr, &second, nullptr));

    ComPtr<IContextMenu> menu;
    ASSERT_EQ(S_OK, init->QueryInterface(IID_IContextMenu, menu.Out()));
    HMENU hMenu = ::CreatePopupMenu();
    // The low word of the result tells how many command ids were used. A default-only menu, as
    // built for a double click, must give 0 and stay empty.
    EXPECT_EQ(MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0), menu->QueryContextMenu(hMenu, 0, 100, 200, CMF_DEFAULTONLY));
    EXPECT_EQ(0, ::GetMenuItemCount(hMenu));
    // The same object and menu now get the item, so the refusal above depended on the flag alone.
    ASSERT_EQ(MAKE_HRESULT(SEVERITY_SUCCESS, 0, 1), menu->QueryContextMenu(hMenu, 0, 100, 200, CMF_NORMAL));
    MENUITEMINFOA item = { sizeof(item) };
    item.fMask = MIIM_CHECKMARKS | MIIM_ID;
    // TRUE makes the 0 a position; otherwise it would be taken for a command id.
    ASSERT_TRUE(::GetMenuItemInfoA(hMenu, 0, TRUE, &item));
    // The first id offered was 100, so the item is command offset 0, the number InvokeCommand
    // expects later.
    EXPECT_EQ(100u, item.wID);
    EXPECT_NE(nullptr, item.hbmpUnchecked);   // the vault beside the item
    EXPECT_EQ(nullptr, item.hbmpChecked);
    BITMAP bitmap = {};
    // GetObject returns 0 for a handle that is not a valid graphics object, so this also shows
    // that the bitmap really exists.
    ASSERT_NE(0, ::GetObjectA(item.hbmpUnchecked, sizeof(bitmap), &bitmap));
    EXPECT_EQ(16, bitmap.bmWidth);
    EXPECT_EQ(16, bitmap.bmHeight);
    ::DestroyMenu(hMenu);

    // Only the unnamed command 0 is carried out.
    CMINVOKECOMMANDINFO invoke = { sizeof(invoke) };
    // A verb with a nonzero high word is a pointer to a name; MAKEINTRESOURCE packs a command
    // offset into the low word instead.
    invoke.lpVerb = "open";
    EXPECT_EQ(E_INVALIDARG, menu->InvokeCommand(&invoke));
    invoke.lpVerb = MAKEINTRESOURCEA(1);
    EXPECT_EQ(E_INVALIDARG, menu->InvokeCommand(&invoke));
    invoke.lpVerb = MAKEINTRESOURCEA(0);
    EXPECT_EQ(S_OK, menu->InvokeCommand(&invoke));
    ASSERT_TRUE(WaitForRecordedCommands(scene.Vk(), 1));
    // Compares the whole record, not just its last line: exactly one entry proves that the two
    // refused calls started nothing.
    EXPECT_EQ(std::vector<std::string>{ ExpectedLine(scene.Vk(), { "C:\\second a", "C:\\second b" }) },
              ReadRecordedCommands(scene.Vk()));
}

TEST(ShellExtTest, HelpTextIsTheOnlyCommandStringAndFitsAnyBuffer)
{
    CRegisteredScene scene;
    ASSERT_TRUE(scene.IsRegistered());
    ComApartment apartment;
    ComPtr<IContextMenu> menu;
    // Created directly as IContextMenu and never initialised: the help text must not depend on a
    // selection.
    ASSERT_EQ(S_OK, ::CoCreateInstance(ParseGuid(kClsid), nullptr, CLSCTX_INPROC_SERVER, IID_IContextMenu, menu.Out()));
    const struct
    {
        UINT_PTR nCommand;
        UINT nType;
        // Counted in characters, including the closing null: 10 leaves room for nine, "Add selec".
        UINT nMax;
        HRESULT hr;
        std::string strText;
    } cases[] = {
        { 0, GCS_HELPTEXTA, 100, S_OK, kHelpText },
        { 0, GCS_HELPTEXTA, 10, S_OK, std::string(kHelpText, 9) },
        { 0, GCS_HELPTEXTW, 100, S_OK, kHelpText },
        { 0, GCS_HELPTEXTW, 10, S_OK, std::string(kHelpText, 9) },
        { 0, GCS_VERBA, 100, E_INVALIDARG, "" },
        { 0, GCS_VERBW, 100, E_INVALIDARG, "" },
        { 0, GCS_VALIDATEA, 100, E_INVALIDARG, "" },
        { 1, GCS_HELPTEXTA, 100, E_INVALIDARG, "" },
    };
    for (const auto& c : cases)
    {
        const std::string strCase = std::to_string(c.nType) + "/" + std::to_string(c.nMax);
        // One buffer serves both kinds of text, with room for 100 wide characters. It starts
        // zeroed, so a call that refuses and writes nothing reads back as "".
        WCHAR buffer[128] = {};
        // The interface declares the buffer as CHAR* even for the wide requests, hence the cast.
        EXPECT_EQ(c.hr, menu->GetCommandString(c.nCommand, c.nType, nullptr, reinterpret_cast<CHAR*>(buffer), c.nMax)) << strCase;
        std::string strText;
        // The W requests carry this bit. The text is plain ASCII, so narrowing each character
        // loses nothing.
        if (c.nType & GCS_UNICODE)
            for (const WCHAR* p = buffer; *p; ++p)
                strText += (char)*p;
        else
            strText = reinterpret_cast<const char*>(buffer);
        EXPECT_EQ(c.strText, strText) << strCase;
    }
}

TEST(ShellExtTest, ObjectAnswersItsInterfacesAndKeepsTheServerLoadedWhileItLives)
{
    CRegisteredScene scene;
    ASSERT_TRUE(scene.IsRegistered());
    ComApartment apartment;
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(S_OK, ::CoCreateInstance(ParseGuid(kClsid), nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, dispatch.Out()));
    // Looks up the DLL by its full path without adding a reference, so the handle does not itself
    // keep the server loaded.
    HMODULE hServer = ::GetModuleHandleA(scene.Dll().c_str());
    ASSERT_NE(nullptr, hServer);
    auto pfnCanUnloadNow = reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(::GetProcAddress(hServer, "DllCanUnloadNow")));
    ASSERT_NE(nullptr, pfnCanUnloadNow);
    // S_FALSE means the server is in use: the object behind dispatch is alive.
    EXPECT_EQ(S_FALSE, pfnCanUnloadNow());

    // Every interface of the map gives the same identity.
    ComPtr<IUnknown> identity;
    // COM compares objects by their IUnknown pointer, so each interface asked for below must lead
    // back to this same address.
    ASSERT_EQ(S_OK, dispatch->QueryInterface(IID_IUnknown, identity.Out()));
    for (const IID* piid : { &IID_IShellExtInit, &IID_IContextMenu, &IID_IDispatch })
    {
        ComPtr<IUnknown> other;
        ASSERT_EQ(S_OK, dispatch->QueryInterface(*piid, other.Out()));
        ComPtr<IUnknown> otherIdentity;
        ASSERT_EQ(S_OK, other->QueryInterface(IID_IUnknown, otherIdentity.Out()));
        EXPECT_EQ(identity.p, otherIdentity.p);
    }
    void* pNothing = nullptr;
    // An interface the object lacks must be refused, or the shell would call methods that do not
    // exist.
    EXPECT_EQ(E_NOINTERFACE, dispatch->QueryInterface(IID_IContextMenu2, &pNothing));

    // The dual interface's type information comes from the server's own type library.
    UINT nCount = 0;
    EXPECT_EQ(S_OK, dispatch->GetTypeInfoCount(&nCount));
    EXPECT_EQ(1u, nCount);
    ITypeInfo* pTypeInfo = nullptr;
    ASSERT_EQ(S_OK, dispatch->GetTypeInfo(0, 0, &pTypeInfo));
    BSTR bstrName = nullptr;
    // MEMBERID_NIL asks for the name of the type itself, not of one of its members.
    EXPECT_EQ(S_OK, pTypeInfo->GetDocumentation(MEMBERID_NIL, &bstrName, nullptr, nullptr, nullptr));
    EXPECT_STREQ(L"IVKShExt", bstrName);
    ::SysFreeString(bstrName);
    pTypeInfo->Release();

    identity.p->Release();
    // Cleared so that ComPtr's destructor does not release the same reference a second time.
    identity.p = nullptr;
    dispatch.p->Release();
    dispatch.p = nullptr;
    // With the last references gone the server may unload. Its code is still mapped for this call,
    // because the apartment frees unused libraries only in its destructor.
    EXPECT_EQ(S_OK, pfnCanUnloadNow());
}
