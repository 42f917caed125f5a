#include "engine/DestinationCopy.h"

void BlankSecrets(CStaticProperties& props)
{
    props.host.strPassword.clear();
    props.host.strPassphrase.clear();
    props.actions.notification.strPassword.clear();
}

CBackupItem MakeDestinationCopy(const CBackupItem& item)
{
    CBackupItem copy = item;
    BlankSecrets(copy.props);
    return copy;
}
