#pragma once
// Hands the set a sheet committed to the engine. The encryption password travels outside the
// configuration, in the stored-password registry value that the engine reads when it takes a
// set: it is written here, just before the set leaves, and put back as it was when the engine
// does not take the set. Nothing a cancelled sheet saw reaches the registry.

#include "foundation/ErrorID.h"
#include "model/RegistryValue.h"
#include "model/StaticProperties.h"
#include "model/StoredPassword.h"

class CEngineClient;

// bCleanup: SetProperties (old copies that left the set are removed) or SetPropertiesNoCleanup.
// ERR_ACCESS_DENIED: the password could not be stored (the set was not sent). ERR_CANCELLED: the
// engine refused the set. On success the client's configuration is the set.
ErrorID SendCommittedSet(CEngineClient& client, const CStaticProperties& props, bool bCleanup,
                         const RegValueInfo& passwordValue = GetStoredPasswordValue());

// The message for a failure of SendCommittedSet.
const char* DescribeSendFailure(ErrorID nError);
