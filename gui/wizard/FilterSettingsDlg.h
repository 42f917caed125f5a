#pragma once
// "Filter Settings": whether the masks of a source's filter name the files to leave out or the
// only files to take, and the masks. OK writes both into the filter; Cancel changes nothing.

#include "model/MaskFilter.h"
#include "ui/Dialog.h"

#include <string>

class CFilterSettingsDlg : public CDialog
{
public:
    CFilterSettingsDlg(CMaskFilter* pFilter, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;

    CMaskFilter* m_pFilter;
    int m_nFilterMode;   // 0: every file except the matching ones; 1: only the matching ones
    std::string m_strMasks;
};
