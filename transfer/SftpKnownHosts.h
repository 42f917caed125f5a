#pragma once
// The host keys that SFTP servers showed before, one record per host, port and key type, in
// OpenSSH's known_hosts form. The first key a server shows is recorded (trust on first use);
// a later, different key of the same type is refused, since it means another machine may be
// answering in the server's place.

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

    // Checks the host key of a session whose handshake is done. strText gets a line for the log.
    Verdict Check(_LIBSSH2_SESSION* pSession, const std::string& strHost, unsigned nPort,
                  std::string& strText);

    // The store of the program: the file "known_hosts" in the application's data folder,
    // unless SetDefaultFile named another (the tests keep stores of their own).
    static std::string GetDefaultFile();
    static void SetDefaultFile(const std::string& strFile);

private:
    bool Append(const std::string& strLine);

    std::string m_strFile;
};
