#pragma once
// String ids of vkfirstrun. The query text is optional and not carried by the program itself.
#define IDS_FIRST_INSTALL_QUERY 1
#define IDS_FIRST_INSTALL_PAGE 2
