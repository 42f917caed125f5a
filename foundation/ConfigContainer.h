#pragma once
// The container of the settings file, of its copy at a destination and of exported
// configuration files: a format version and a record, compressed twice and then encrypted
// under the built-in key. There is no clear header.

#include "foundation/ErrorID.h"
#include "foundation/Streams.h"

#include <functional>
#include <string>

// Writes or reads one record with the given format version.
typedef std::function<ErrorID(ISerialStream64Out* pOut, int nVersion)> ConfigRecordWriter;
typedef std::function<ErrorID(ISerialStream64In* pIn, int nVersion)> ConfigRecordReader;

// Writes any payload through the container into an open stream: the first failure of the
// writes and of finishing the stages, outermost first. Nothing is thrown: an exception while the
// stages finish (an allocation that fails) becomes its error result.
ErrorID WriteConfigPayload(ISerialStream64Out* pFile, const std::function<ErrorID(ISerialStream64Out* pOut)>& writePayload);

// Writes the current version and the record through the container into an open stream. Every
// stage is finished and checked, so a failure while the last blocks reach the stream is
// reported too. An exception while the record is written gives ERR_NOT_SUPPORTED_DATA.
ErrorID WriteConfigContainer(ISerialStream64Out* pFile, const ConfigRecordWriter& writeRecord);

// Reads the version and then the record from an open stream. A version above the newest known
// or of 0 and below is refused with ERR_NOT_SUPPORTED_DATA before the record is read;
// pnVersion (when given) receives it either way. Data that ends inside the record fails; end of
// data right after the record's last field does not.
// The file is outside input (a restore downloads it): zlib's data and check errors fail the read
// with ERR_INVALID_DATA, even when they come after the record's last field; so does expanding
// beyond a ceiling of 16 MB plus 256 times the file's size. Counts of items are checked against
// that ceiling before anything is allocated for them.
ErrorID ReadConfigContainer(ISerialStream64In* pFile, const ConfigRecordReader& readRecord, int* pnVersion = nullptr);

// Writes a container file into a new file beside the path and puts it in place of the old one
// only when it is complete, so a failed write never leaves a damaged or truncated file, nor the
// new file behind. Nothing is thrown.
ErrorID SaveConfigContainerFile(const std::string& strPath, const ConfigRecordWriter& writeRecord);
// Opens an existing file and reads it as ReadConfigContainer does.
ErrorID LoadConfigContainerFile(const std::string& strPath, const ConfigRecordReader& readRecord,
                                int* pnVersion = nullptr);
