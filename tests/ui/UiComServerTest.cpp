// The COM in-process server pieces: registry scripts, registration with the system's regsvr32,
// the class factory, interface maps, IDispatch over the type library and the module's lock count.
#include "UiComTestServer.h"

#include "ui/RegistryScript.h"

#include "foundation/AutoHandle.h"
#include "tests/support/RegistryText.h"

#include <gtest/gtest.h>

#include <oleauto.h>

#include <string>

namespace
{
const char* const kTestKey = "Software\\Halvorix\\VaultkeepUiTest";
const char* const kClsidKey = "CLSID\\{3B6F0C52-8E8A-4C1E-9F41-5D2A7E0C9A03}";

// The server DLL next to the test program. The + 1 keeps the backslash; without any backslash,
// npos + 1 wraps to 0 and the bare file name is left.
std::string ServerPath()
{
    char szPath[MAX_PATH] = "";
    ::GetModuleFileNameA(nullptr, szPath, MAX_PATH);
    std::string strPath(szPath);
    return strPath.substr(0, strPath.rfind('\\') + 1) + "UiComTestServer.dll";
}

// regsvr32 as a user runs it; its exit code.
DWORD RunRegsvr32(const std::string& strOptions)
{
    // /s keeps regsvr32 from showing a message box that nobody would close. The quotes keep a path
    // with blanks in one piece.
    std::string strCommand = "regsvr32.exe /s " + strOptions + " \"" + ServerPath() + "\"";
    STARTUPINFOA startup = { sizeof(startup) };
    PROCESS_INFORMATION process = {};
    // CreateProcess wants a command line it may write to, hence the string's own buffer. The codes
    // -1, -2 and -3 stand for not started, not finished within 30 seconds and no exit code read;
    // callers expect 0, so each of them fails the test.
    if (!::CreateProcessA(nullptr, &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return (DWORD)-1;
    CAutoHandle hProcess(process.hProcess), hThread(process.hThread);
    if (::WaitForSingleObject(hProcess, 30000) != WAIT_OBJECT_0)
        return (DWORD)-2;
    DWORD nExitCode = (DWORD)-3;
    ::GetExitCodeProcess(hProcess, &nExitCode);
    return nExitCode;
}

// COM for the length of a block. The destructor also runs when a failed ASSERT leaves the test
// early.
struct ComApartment
{
    ComApartment() { ::CoInitialize(nullptr); }
    ~ComApartment() { ::CoUninitialize(); }
};
}

TEST(UiComServerTest, RegistryScriptsCreateAndTakeBackWhatTheyDescribe)
{
    ::RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey);
    // A key the script replaces whole (ForceRemove) and one it leaves alone (NoRemove).
    ::RegSetValueA(HKEY_CURRENT_USER, (std::string(kTestKey) + "\\Kept\\Stale").c_str(), REG_SZ, "x", 1);
    ::RegSetValueA(HKEY_CURRENT_USER, (std::string(kTestKey) + "\\Replaced\\Stale").c_str(), REG_SZ, "x", 1);
    // Here a name without val is a subkey and its text the key's default value, while val makes a
    // named value. Inside the quotes '' stands for one quote, %% for one percent sign and %MODULE%
    // for an entry of the replacements.
    const std::string strScript =
        "HKCU\n{\n  NoRemove Software\n  {\n    NoRemove Halvorix\n    {\n"
        "      NoRemove VaultkeepUiTest\n      {\n"
        "        NoRemove Kept\n        {\n          val Count = d '0x10'\n        }\n"
        "        ForceRemove Replaced = s 'Text with ''quotes'' and %MODULE%'\n        {\n"
        "          'Name With Blanks' = s '100%%'\n"
        "          {3B6F0C52-8E8A-4C1E-9F41-5D2A7E0C9A03}\n"
        "          val Bytes = b '0102FF'\n        }\n"
        "      }\n    }\n  }\n}\n";
    const std::map<std::string, std::string> replacements = { { "MODULE", "C:\\x\\y.dll" } };

    // true creates what the script describes; false, further down, takes it back.
    ASSERT_EQ(S_OK, CRegistryScript::Run(strScript, true, replacements));
    std::string strReplaced = std::string(kTestKey) + "\\Replaced";
    EXPECT_EQ("Text with 'quotes' and C:\\x\\y.dll", ReadRegistryText(HKEY_CURRENT_USER, strReplaced, nullptr));
    EXPECT_EQ("100%", ReadRegistryText(HKEY_CURRENT_USER, strReplaced + "\\Name With Blanks", nullptr));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, strReplaced + "\\{3B6F0C52-8E8A-4C1E-9F41-5D2A7E0C9A03}"));
    // ForceRemove empties the key before it is written, so the subkey made above is gone.
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, strReplaced + "\\Stale"));
    DWORD nCount = 0, nSize = sizeof(nCount);
    EXPECT_EQ(ERROR_SUCCESS, ::RegGetValueA(HKEY_CURRENT_USER, (std::string(kTestKey) + "\\Kept").c_str(), "Count",
                                            RRF_RT_REG_DWORD, nullptr, &nCount, &nSize));
    // The script's '0x10' is read as hexadecimal: 16.
    EXPECT_EQ(16u, nCount);
    BYTE bytes[8] = {};
    // RegGetValue left the size of the last value, 4, in nSize; it has to hold the buffer size
    // again before the next call.
    nSize = sizeof(bytes);
    EXPECT_EQ(ERROR_SUCCESS, ::RegGetValueA(HKEY_CURRENT_USER, strReplaced.c_str(), "Bytes", RRF_RT_REG_BINARY, nullptr, bytes, &nSize));
    // Two digits make one byte: '0102FF' gives 01, 02 and FF.
    EXPECT_EQ(3u, nSize);
    EXPECT_EQ(0xFF, bytes[2]);

    ASSERT_EQ(S_OK, CRegistryScript::Run(strScript, false, replacements));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, strReplaced));
    // NoRemove protects the key and what others put there; the script's own value Count still
    // goes, as the next check shows.
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, std::string(kTestKey) + "\\Kept\\Stale"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, ::RegGetValueA(HKEY_CURRENT_USER, (std::string(kTestKey) + "\\Kept").c_str(), "Count",
                                                   RRF_RT_ANY, nullptr, nullptr, nullptr));
    // Taking back twice is no error.
    EXPECT_EQ(S_OK, CRegistryScript::Run(strScript, false, replacements));

    // Each of these has to be refused with the same error code.
    const char* const malformed[] = {
        "HKXX { a }",                          // unknown root
        "HKCU { Software",                     // body not closed
        "HKCU { a = s 'unterminated }",        // text not closed
        "HKCU { a = q 'x' }",                  // unknown type
        "HKCU { a = s '%UNKNOWN%' }",          // no such replacement
        "HKCU { val a = s 'x' }",              // a value outside a key
    };
    for (const char* pszScript : malformed)
        EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_DATA), CRegistryScript::Run(pszScript, true, replacements)) << pszScript;
    ::RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey);
    ::RegDeleteKeyA(HKEY_CURRENT_USER, kTestKey);
}

// The whole life of the server: regsvr32 registers it, COM finds and loads it from those entries,
// and regsvr32 /u removes them. Registration also writes below HKEY_LOCAL_MACHINE, so the test
// needs an account that may do so.
TEST(UiComServerTest, ServerRegistersServesThroughDispatchAndUnregisters)
{
    ASSERT_EQ(0u, RunRegsvr32(""));
    EXPECT_EQ(ServerPath(), ReadRegistryText(HKEY_CLASSES_ROOT, std::string(kClsidKey) + "\\InprocServer32", nullptr));
    EXPECT_EQ("Apartment", ReadRegistryText(HKEY_CLASSES_ROOT, std::string(kClsidKey) + "\\InprocServer32", "ThreadingModel"));
    EXPECT_EQ("UiComTestServer.UiTestObject.1", ReadRegistryText(HKEY_CLASSES_ROOT, "UiComTestServer.UiTestObject\\CurVer", nullptr));
    EXPECT_EQ("{3B6F0C52-8E8A-4C1E-9F41-5D2A7E0C9A03}", ReadRegistryText(HKEY_CLASSES_ROOT, "*\\ShellEx\\ContextMenuHandlers\\VaultkeepUiTest", nullptr));
    EXPECT_EQ("Vaultkeep UI Test", ReadRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved",
                                            "{3B6F0C52-8E8A-4C1E-9F41-5D2A7E0C9A03}"));
    {
        // Must outlive every interface pointer below, and ends with the block, before the server
        // is unregistered.
        ComApartment apartment;
        ITypeLib* pTypeLib = nullptr;
        // Shows that the type library is registered as version 1.0; the pointer itself is not
        // needed.
        ASSERT_EQ(S_OK, ::LoadRegTypeLib(LIBID_UICOMTESTSERVERLib, 1, 0, 0, &pTypeLib));
        pTypeLib->Release();

        IDispatch* pDispatch = nullptr;
        ASSERT_EQ(S_OK, ::CoCreateInstance(CLSID_UiTestObject, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, (void**)&pDispatch));
        // The module is already loaded by CoCreateInstance. GetModuleHandle adds no reference, so
        // there is nothing to free and COM alone decides when the DLL goes.
        HMODULE hServer = ::GetModuleHandleA("UiComTestServer.dll");
        ASSERT_NE(nullptr, hServer);
        auto pfnCanUnloadNow = reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(::GetProcAddress(hServer, "DllCanUnloadNow")));
        ASSERT_NE(nullptr, pfnCanUnloadNow);
        // S_FALSE, because the object behind pDispatch is still alive.
        EXPECT_EQ(S_FALSE, pfnCanUnloadNow());

        // Late-bound call through the type library: Add(2, 3).
        OLECHAR name[] = L"Add";
        LPOLESTR names[] = { name };
        DISPID nAdd = 0;
        ASSERT_EQ(S_OK, pDispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &nAdd));
        EXPECT_EQ(1, nAdd);
        VARIANT args[2];
        ::VariantInit(&args[0]);
        ::VariantInit(&args[1]);
        args[0].vt = VT_I4;
        args[0].lVal = 3;   // arguments travel in reverse order
        args[1].vt = VT_I4;
        args[1].lVal = 2;
        // Two arguments, none of them named. args[1] is the first parameter, 2, and args[0] the
        // second, 3.
        DISPPARAMS params = { args, nullptr, 2, 0 };
        VARIANT result;
        ::VariantInit(&result);
        ASSERT_EQ(S_OK, pDispatch->Invoke(nAdd, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr));
        EXPECT_EQ(VT_I4, result.vt);
        EXPECT_EQ(5, result.lVal);
        OLECHAR unknownName[] = L"Subtract";
        names[0] = unknownName;
        DISPID nUnknown = 0;
        EXPECT_EQ(DISP_E_UNKNOWNNAME, pDispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &nUnknown));

        // Interface map: every interface gives the same IUnknown; what the map lacks is refused.
        IUnknown* pUnknown1 = nullptr;
        IUnknown* pUnknown2 = nullptr;
        IPersist* pPersist = nullptr;
        ASSERT_EQ(S_OK, pDispatch->QueryInterface(IID_IUnknown, (void**)&pUnknown1));
        ASSERT_EQ(S_OK, pDispatch->QueryInterface(IID_IPersist, (void**)&pPersist));
        // Asks for IUnknown by way of another interface. COM lets clients compare these pointers
        // to tell whether two interfaces belong to one object, so both must be equal.
        ASSERT_EQ(S_OK, pPersist->QueryInterface(IID_IUnknown, (void**)&pUnknown2));
        EXPECT_EQ(pUnknown1, pUnknown2);
        CLSID clsid = {};
        EXPECT_EQ(S_OK, pPersist->GetClassID(&clsid));
        EXPECT_TRUE(IsEqualCLSID(CLSID_UiTestObject, clsid));
        // Starts as a pointer that is not null, so the check below proves that a refused request
        // clears it.
        void* pNothing = &clsid;
        EXPECT_EQ(E_NOINTERFACE, pDispatch->QueryInterface(IID_IClassFactory, &pNothing));
        EXPECT_EQ(nullptr, pNothing);
        pUnknown1->Release();
        pUnknown2->Release();
        pPersist->Release();

        // The factory refuses aggregation and keeps the module while locked.
        IClassFactory* pFactory = nullptr;
        ASSERT_EQ(S_OK, ::CoGetClassObject(CLSID_UiTestObject, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, (void**)&pFactory));
        IUnknown* pAggregated = nullptr;
        // pDispatch only plays the outer object. IID_IUnknown is the one interface COM allows when
        // aggregating, so the refusal can come from nothing but the aggregation.
        EXPECT_EQ(CLASS_E_NOAGGREGATION, pFactory->CreateInstance(pDispatch, IID_IUnknown, (void**)&pAggregated));
        EXPECT_EQ(S_OK, pFactory->LockServer(TRUE));
        pFactory->Release();
        pDispatch->Release();
        // Factory and object are released by now, so only the server lock can still hold the
        // module.
        EXPECT_EQ(S_FALSE, pfnCanUnloadNow());
        // The lock belongs to the module and not to one factory pointer, so a newly fetched
        // factory can undo it.
        ASSERT_EQ(S_OK, ::CoGetClassObject(CLSID_UiTestObject, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, (void**)&pFactory));
        pFactory->LockServer(FALSE);
        pFactory->Release();
        // Has to stay inside the block: leaving the apartment may unload the DLL, and
        // pfnCanUnloadNow would then point to nothing.
        EXPECT_EQ(S_OK, pfnCanUnloadNow());
    }

    ASSERT_EQ(0u, RunRegsvr32("/u"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, kClsidKey));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "UiComTestServer.UiTestObject"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "*\\ShellEx\\ContextMenuHandlers\\VaultkeepUiTest"));
    // Keys shared with other programs, here and CLSID below, must survive the removal of the
    // server's own entries.
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, "*\\ShellEx\\ContextMenuHandlers"));
    // "<missing>" is what ReadRegistryText gives for a value that is not there.
    EXPECT_EQ("<missing>", ReadRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved",
                                    "{3B6F0C52-8E8A-4C1E-9F41-5D2A7E0C9A03}"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, "CLSID"));
}
