#pragma once
// Resource ids of the log view's context menu (LogView.rc) and its commands.

#define IDR_LOG_CONTEXT 151

#define ID_EDIT_COPY_LOG 57634
#define ID_LOG_DETAIL_BASIC 32785
#define ID_LOG_DETAIL_MEDIUM 32786
#define ID_LOG_DETAIL_FULL 32787
#define ID_LOG_CLEAR 32788
