// Resource ids of the battery utility. Numbers repeat across resource types
// (template 143 and string 143, PNG 149 and string 149, icon 152 and string
// 152), so every id is named for its type. Also read by windres.
#pragma once

// ---- Dialog templates
#define IDD_VOLTMIND_DIALOG 102
#define IDD_STATUS 129
#define IDD_HELP 143
#define IDD_RESET 144

// ---- Icons: the program file's, and the tray's per mode (16 x 16)
#define IDI_PROGRAM 128
#define IDI_TRAY_SMART 152
#define IDI_TRAY_FULL 198

// ---- PNG pictures
#define IDP_STATUS_BACKGROUND 149
#define IDP_CLOSE_BUTTON 179
#define IDP_MAIN_BACKGROUND 180
#define IDP_HELP_BUTTON 181
#define IDP_MODE_BUTTON 182
#define IDP_MODE_BUTTON_ACTIVE 183
#define IDP_YES_BUTTON 184
#define IDP_NO_BUTTON 185
#define IDP_RESET_LOGO 186
#define IDP_RESET_BACKGROUND 187
#define IDP_HELP_SMART 188
#define IDP_HELP_SHORTCUT 189
#define IDP_HELP_RESET 190
#define IDP_HELP_LED 191
#define IDP_HELP_BACKGROUND 193
#define IDP_HELP_BAR 194
#define IDP_RESET_BUTTON 195
#define IDP_FULL_PICTURE 196
#define IDP_SMART_PICTURE 197
#define IDP_HELP_FULL 199

// ---- Strings
#define IDS_FULL_MODE 140
#define IDS_SMART_MODE 141
#define IDS_SELECT_AC_OPTION 142
#define IDS_RESET_CAPTION 143
#define IDS_RESET_CHECK 144
#define IDS_HELP_TITLE 145
#define IDS_HELP_CAPTION 146
#define IDS_HELP_HOWTO 147
#define IDS_HELP_TWOMODE 148
#define IDS_HELP_SMART 149
#define IDS_HELP_SMART_CAPTION 150
#define IDS_HELP_CLEAR 151
#define IDS_HELP_CLEAR2 152
#define IDS_HELP_CLEAR3 153
#define IDS_HELP_FULL 154
#define IDS_HELP_FULL_CAPTION 155
#define IDS_HELP_HOWTO2 156

// ---- Controls of the status popup (129)
#define IDC_STATUS_ICON 1000
#define IDC_STATUS_TEXT 1001

// ---- Controls of the main dialog (102)
#define IDC_MODE_PICTURE 1002
#define IDC_SMART_BUTTON 1003
#define IDC_FULL_BUTTON 1004
#define IDC_TITLE 1005
#define IDC_SMART_LABEL 1006
#define IDC_FULL_LABEL 1007
#define IDC_HELP_BUTTON 1008
#define IDC_RESET_BUTTON 1009

// ---- Controls of the reset popup (144); 1009 "RESET" is never drawn
#define IDC_RESET_CLOSE 1010
#define IDC_RESET_YES 1011
#define IDC_RESET_NO 1012
#define IDC_RESET_LOGO 1013
#define IDC_RESET_CAPTION 1014
#define IDC_RESET_CHECK 1015

// ---- Controls of the help page (143); 1009 "R" is never drawn
#define IDC_HELP_CLOSE 1016
#define IDC_HELP_BAR 1017
#define IDC_HELP_SHORTCUT 1018
#define IDC_HELP_SMART_PICTURE 1019
#define IDC_HELP_LED 1020
#define IDC_HELP_FULL_PICTURE 1021
#define IDC_HELP_TITLE 1022
#define IDC_HELP_HOWTO2 1023
#define IDC_HELP_HOWTO 1024
#define IDC_HELP_TWOMODE 1025
#define IDC_HELP_SMART_TEXT 1026
#define IDC_HELP_SMART_CAPTION 1027
#define IDC_HELP_CLEAR 1028
#define IDC_HELP_FULL_TEXT 1029
#define IDC_HELP_FULL_CAPTION 1030
#define IDC_HELP_CAPTION 1031
#define IDC_HELP_CLEAR2 1032
#define IDC_HELP_CLEAR3 1033
#define IDC_HELP_RESET_PICTURE 1034
