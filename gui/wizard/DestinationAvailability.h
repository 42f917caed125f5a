#pragma once
// Whether this computer can use a kind of destination: the FTPS kinds need the TLS component and
// SFTP the SSH component; a local folder and plain FTP always work. A test puts its own answer in
// place to see the windows of a computer that lacks a component.

typedef bool (*DestinationAvailabilityCheck)(int nKind);

bool IsDestinationKindAvailable(int nKind);

// The answer from now on (null: the components' own); returns the one it replaces.
DestinationAvailabilityCheck SetDestinationAvailabilityCheck(DestinationAvailabilityCheck pfnCheck);
