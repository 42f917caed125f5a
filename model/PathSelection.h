#pragma once
// Turns a list of picked folders into roots and marks: picks that share a parent become one
// root (excluded unless it was selected before) with include marks on the picks.

#include "model/BackupSource.h"

class CPathSelection
{
public:
    explicit CPathSelection(CBackupSource& source) : m_source(source) {}

    void Apply(const StringList& lstPicks);

private:
    void FindCommonParents();
    void Split();
    void ApplyToSource();

    CBackupSource& m_source;
    StringList m_lstPicks;
    StringList m_lstParents;
    StringList m_lstRoots;
    StringList m_lstIncludes;
};
