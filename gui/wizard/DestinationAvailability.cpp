// The transfer headers reach Winsock, which must come before the Windows headers.
#include <winsock2.h>

#include "gui/wizard/DestinationAvailability.h"

#include "foundation/HostInfo.h"
#include "transfer/SSLSocket.h"
#include "transfer/SftpSession.h"

namespace
{
// While this is null the component checks below decide; otherwise this function answers for every
// kind.
DestinationAvailabilityCheck s_pfnCheck = nullptr;

// The FTPS kinds and SFTP depend on a component; any other number, even an unknown one, counts as
// available.
bool HasComponentFor(int nKind)
{
    if (nKind == HostInfo::PROTOCOL_FTP_IMPLICIT_SSL || nKind == HostInfo::PROTOCOL_FTP_EXPLICIT_SSL)
        return CSSLSocket::IsSupported();
    if (nKind == HostInfo::PROTOCOL_SFTP)
        return CSftpSession::IsSupported();
    return true;
}
} // namespace

bool IsDestinationKindAvailable(int nKind)
{
    return s_pfnCheck ? s_pfnCheck(nKind) : HasComponentFor(nKind);
}

// A caller can keep the returned check and set it again afterwards, which also lets replacements
// nest.
DestinationAvailabilityCheck SetDestinationAvailabilityCheck(DestinationAvailabilityCheck pfnCheck)
{
    const DestinationAvailabilityCheck pfnPrevious = s_pfnCheck;
    s_pfnCheck = pfnCheck;
    return pfnPrevious;
}
