; DurnakOtoSetup.exe: installs the Windows program for the user running it (no administrator
; rights), into the local application-data folder's program folder, with Start-menu and
; desktop entries and an uninstaller. "/silent" (the update window's argument) and NSIS's own
; "/S" install without a question. A running program is closed first; the installed one is
; started at the end. Made by scripts/windows/setup.sh, which defines VERSION, STAGE (the
; files to install), FILES (their File/Delete lines) and OUTFILE.

; A 64-bit setup for the 64-bit program (it also runs where no 32-bit layer is installed).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define PROGRAM "Durnak Otomotiv B2B Programı"
!define EXE "durnak-b2b.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\DurnakOtomotivB2B"

!ifdef SIGN_COMMAND
  !uninstfinalize '${SIGN_COMMAND}'
!endif

Name "${PROGRAM}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Durnak Otomotiv"
ShowInstDetails nevershow

VIProductVersion "${VERSION}.0.0.0"
VIFileVersion "${VERSION}.0.0.0"
VIAddVersionKey /LANG=1055 "ProductName" "${PROGRAM}"
VIAddVersionKey /LANG=1055 "FileDescription" "${PROGRAM} Kurulumu"
VIAddVersionKey /LANG=1055 "CompanyName" "Durnak Otomotiv"
VIAddVersionKey /LANG=1055 "LegalCopyright" "Durnak Otomotiv"
VIAddVersionKey /LANG=1055 "FileVersion" "${VERSION}.0.0.0"
VIAddVersionKey /LANG=1055 "ProductVersion" "${VERSION}.0.0.0"

!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Turkish"

Function .onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/silent" $R1
  ${IfNot} ${Errors}
    SetSilent silent
  ${EndIf}
FunctionEnd

; The program started the update and is ending; one still running would keep its files.
!macro CloseProgram
  nsExec::Exec 'taskkill /F /IM ${EXE}'
  Pop $0
  Sleep 500
!macroend

Section "Program"
  !insertmacro CloseProgram
  SetOutPath "$INSTDIR"
  SetOverwrite on
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\Kaldır.exe"

  CreateShortCut "$SMPROGRAMS\Durnak Otomotiv B2B.lnk" "$INSTDIR\${EXE}"
  CreateShortCut "$DESKTOP\Durnak Otomotiv B2B.lnk" "$INSTDIR\${EXE}"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PROGRAM}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Durnak Otomotiv"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Kaldır.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Kaldır.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The new program starts from its installed place (as the user, not elevated), once the
; setup has written everything, its uninstaller included.
Function .onInstSuccess
  Exec '"$INSTDIR\${EXE}"'
FunctionEnd

Section "Uninstall"
  !insertmacro CloseProgram
  !define UNINSTALLING
  !include "${FILES}"
  Delete "$INSTDIR\Kaldır.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Durnak Otomotiv B2B.lnk"
  Delete "$DESKTOP\Durnak Otomotiv B2B.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
