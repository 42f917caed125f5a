#pragma once
// Resource ids of "Browse For Registry Key" (RegistryBrowseDlg.rc).

#define IDD_REGISTRY_BROWSE 127
#define IDC_REGISTRY_TREE 1093
#define IDC_REGISTRY_KEY 1094
