#pragma once
// The host keys that SFTP servers showed before, in OpenSSH's known_hosts form. The first key a
// server shows is recorded (trust on first use). Once any key is recorded for a host and port,
// a key that matches none of its records is refused, whatever its type: a server (or a machine
// in between) that shows a key of another type is not a new server. The key exchange asks for
// the recorded types first, so that a server holding several keys shows the recorded one.

#include <cstddef>
#include <string>

struct _LIBSSH2_SESSION;

class CSftpKnownHosts
{
public:
    enum Verdict
    {
        KEY_KNOWN,       // the recorded key
        KEY_RECORDED,    // first contact: recorded now
        KEY_CHANGED,     // differs from the recorded key: refuse
        KEY_UNUSABLE,    // no key, an unknown key type or a store that cannot be read
    };

    explicit CSftpKnownHosts(const std::string& strFile);

    // Before the handshake: asks for the key types recorded for the host first.
    void PreferRecordedKeyTypes(_LIBSSH2_SESSION* pSession, const std::string& strHost, unsigned nPort);

    // Checks the host key of a session whose handshake is done. strText gets a line for the log.
    Verdict Check(_LIBSSH2_SESSION* pSession, const std::string& strHost, unsigned nPort,
                  std::string& strText);

    // The store of the program: the file "known_hosts" in the application's data folder,
    // unless SetDefaultFile named another (the tests keep stores of their own).
    static std::string GetDefaultFile();
    static void SetDefaultFile(const std::string& strFile);

private:
    // Reads the store into hosts line by line: a damaged line is skipped, never the rest.
    // False when the store exists but cannot be read.
    bool Load(struct _LIBSSH2_KNOWNHOSTS* pHosts);
    bool Append(const std::string& strLine);

    std::string m_strFile;
};
