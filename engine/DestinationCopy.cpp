#include "engine/DestinationCopy.h"

#include "foundation/ConfigContainer.h"

void BlankSecrets(CStaticProperties& props)
{
    props.host.strPassword.clear();
    props.host.strPassphrase.clear();
    props.actions.notification.strPassword.clear();
}

ErrorID WriteDestinationCopy(ISerialStream64Out* pFile, const CBackupItem& item)
{
    CStaticProperties props = item.props;
    BlankSecrets(props);
    return WriteConfigContainer(pFile, [&](ISerialStream64Out* p, int v) {
        return WriteSettingsRecord(p, v, props, item.fileInfo, item.stLastRun, item.strIdentity);
    });
}
