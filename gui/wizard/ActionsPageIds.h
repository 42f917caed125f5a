#pragma once
// Resource ids of the Actions page (ActionsPage.rc).

#define IDD_ACTIONS_PAGE 119
