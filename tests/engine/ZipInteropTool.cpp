// Drives the archive writer and reader for the interoperability test, which checks their work
// with the Linux zip tools and hands them archives that those tools made. One wine process runs
// a whole file of commands, one per line, fields separated by tabs; each prints one line:
//   write ZIP (FILE ENTRY)...     result code; one entry per file, with the file's last-write time
//   many ZIP COUNT                result code; COUNT small entries
//   sized ZIP SIZE                result code; one small entry from a source that claims SIZE bytes
//   info ZIP NAME                 COUNT NAME CRC SIZE DOSDATE of the entry, or "missing"
//   extract ZIP ENTRY FOLDER 0|1  result code
//   codepage                      the ANSI code page in which this program reads and prints names
#include "engine/ZipReader.h"
#include "engine/ZipWriter.h"
#include "foundation/FileStream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
typedef std::vector<std::string> Fields;

// The bytes of a text, read once.
class CTextSource : public ISerialStream64In
{
public:
    explicit CTextSource(const std::string& strText) : m_strText(strText) {}
    ErrorID Read(void* pBuffer, Stream64::Size nWanted, Stream64::Size* pRead) override
    {
        const size_t nCount = std::min<size_t>((size_t)nWanted, m_strText.size() - m_nPosition);
        std::memcpy(pBuffer, m_strText.data() + m_nPosition, nCount);
        m_nPosition += nCount;
        *pRead = nCount;
        return nCount == nWanted ? ERR_OK : ERR_END_OF_DATA;
    }

private:
    std::string m_strText;
    size_t m_nPosition = 0;
};

// A source that tells a size of its own choosing, as a file stream tells its real one.
class CSizedTextSource : public CTextSource, public ISerialStream64Size
{
public:
    CSizedTextSource(const std::string& strText, Stream64::Size nClaimed) : CTextSource(strText), m_nClaimed(nClaimed) {}
    ErrorID GetSize(Stream64::Size& nSize) override
    {
        nSize = m_nClaimed;
        return ERR_OK;
    }

private:
    Stream64::Size m_nClaimed;
};

std::string Code(ErrorID nError)
{
    char sz[16];
    std::snprintf(sz, sizeof(sz), "%08lX", (unsigned long)nError);
    return sz;
}

std::string WriteArchive(const Fields& f)
{
    CZipWriter writer(nullptr);
    ErrorID nError = writer.Open(f[1], false);
    for (size_t i = 2; nError == ERR_OK && i + 1 < f.size(); i += 2)
    {
        CFileStream source;
        nError = source.Create(f[i].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        FILETIME written;
        if (nError == ERR_OK && !::GetFileTime(source, nullptr, nullptr, &written))
            nError = LastErrorID();
        if (nError == ERR_OK)
            nError = writer.AddFile(f[i + 1], &source, &written);
    }
    if (!writer.Close() && nError == ERR_OK)
        nError = ERR_ZIP_WRITE;
    return Code(nError);
}

std::string WriteManyEntries(const Fields& f)
{
    CZipWriter writer(nullptr);
    ErrorID nError = writer.Open(f[1], false);
    const long nCount = std::atol(f[2].c_str());
    for (long i = 0; nError == ERR_OK && i < nCount; ++i)
    {
        char szName[32];
        std::snprintf(szName, sizeof(szName), "many\\%06ld.txt", i);
        CTextSource data(szName);
        nError = writer.AddFile(szName, &data, nullptr);
    }
    if (!writer.Close() && nError == ERR_OK)
        nError = ERR_ZIP_WRITE;
    return Code(nError);
}

std::string WriteSizedEntry(const Fields& f)
{
    CZipWriter writer(nullptr);
    ErrorID nError = writer.Open(f[1], false);
    CSizedTextSource data("large entry\n", std::strtoull(f[2].c_str(), nullptr, 10));
    if (nError == ERR_OK)
        nError = writer.AddFile("large.txt", &data, nullptr);
    if (!writer.Close() && nError == ERR_OK)
        nError = ERR_ZIP_WRITE;
    return Code(nError);
}

std::string DescribeEntry(const Fields& f)
{
    CZipReader reader(nullptr);
    ZipEntryInfo info;
    if (reader.Open(f[1]) != ERR_OK || !reader.Locate(f[2], false) || !reader.GetEntryInfo(info))
        return "missing";
    char sz[64];
    std::snprintf(sz, sizeof(sz), "\t%08X\t%llu\t%08X", info.nCrc32, (unsigned long long)info.nUncompressedSize,
                  info.nDosDate);
    return std::to_string(reader.GetEntryCount()) + "\t" + info.strName + sz;
}

std::string ExtractEntry(const Fields& f)
{
    CZipReader reader(nullptr);
    ErrorID nError = reader.Open(f[1]);
    if (nError == ERR_OK)
        nError = reader.Extract(f[2], f[3], f[4] == "1");
    return Code(nError);
}

std::string RunCommand(const Fields& f)
{
    if (f.size() >= 2 && f[0] == "write")
        return WriteArchive(f);
    if (f.size() == 3 && f[0] == "many")
        return WriteManyEntries(f);
    if (f.size() == 3 && f[0] == "sized")
        return WriteSizedEntry(f);
    if (f.size() == 3 && f[0] == "info")
        return DescribeEntry(f);
    if (f.size() == 5 && f[0] == "extract")
        return ExtractEntry(f);
    if (f.size() == 1 && f[0] == "codepage")
        return std::to_string(::GetACP());
    return "bad command";
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::ifstream commands(argv[1]);
    std::string strLine;
    while (std::getline(commands, strLine))
    {
        Fields fields;
        std::stringstream line(strLine);
        std::string strField;
        while (std::getline(line, strField, '\t'))
            fields.push_back(strField);
        std::printf("%s\n", RunCommand(fields).c_str());
    }
    return 0;
}
