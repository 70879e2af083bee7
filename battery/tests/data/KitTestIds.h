// Resource ids of the kit tests and the kit demo (900 and up, clear of the
// program's own).
#pragma once

#define IDD_KIT_TEST 900
#define IDD_KIT_VISIBLE 901

#define IDC_KIT_TEXT 910
#define IDC_KIT_PICTURE 911
#define IDC_KIT_BUTTON 912

// Drawn by make_art.py --fixtures.
#define IDP_STATE_NORMAL 901
#define IDP_STATE_HOVER 902
#define IDP_STATE_PRESSED 903
#define IDP_STATE_DISABLED 904
#define IDP_PICTURE 905
#define IDP_CORRUPT 906
#define IDP_MISSING 999
