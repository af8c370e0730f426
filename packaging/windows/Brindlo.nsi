; The Windows installer of Brindlo: built by scripts/windows-package, which passes
;   VERSION    the program's version (2026.01.28)
;   PUBLISHER  the publisher named in "Add or remove programs"
;   FILES      an .nsh with the macros BrindloInstallFiles / BrindloUninstallFiles (the staged files)
;   OUTFILE    the installer to write
;   SIZE_KB    the installed size, for "Add or remove programs"
;   ICON       the icon of the installer, the uninstaller and the uninstall entry
;   SIGN       (optional) the command that signs a file, "%1" standing for it: the installer and the
;              uninstaller are signed as NSIS writes them
;
; Silent: Brindlo-Setup-VERSION.exe /S [/CONFIG=FILE] [/D=FOLDER] and Uninstall.exe /S.
;   /CONFIG=FILE  copies FILE as the machine's configuration, %ProgramData%\Brindlo\Brindlo.ini, with every
;                 certificate (*.crt, *.pem) of its folder; the folder is made readable by the
;                 workstation's users and writable by administrators only. Without /CONFIG the machine's
;                 configuration is left as it is, on install, upgrade and uninstall alike.
; Exit status (silent): 0 installed; 2 cancelled or failed; 3 Brindlo.exe or brindlo-cli.exe runs from the
; target folder; 4 a newer version is installed; 5 the /CONFIG file cannot be read. Each refusal is also
; a line of %TEMP%\Brindlo-Setup.log.
Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"
!include "WordFunc.nsh"
!include "${FILES}"

!define APP "Brindlo"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"

!ifdef SIGN
  !finalize '${SIGN}'
  !uninstfinalize '${SIGN}'
!endif

Name "${APP} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${APP}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${APP}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "(c) ${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${APP} ${VERSION} Setup"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE CheckNotRunningInteractive
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; No "run Brindlo" box on the last page: the installer runs with an administrator's rights (maybe another
; account's, typed at the prompt), and Brindlo must run as the user, with the user's own profile.
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Romanian"
!insertmacro MUI_LANGUAGE "English"

Var ConfigFile

; A refusal: said in %TEMP%\Brindlo-Setup.log (and in a box when not silent); the installer ends with
; the exit status given.
!macro Refuse STATUS TEXT
  Push $0
  FileOpen $0 "$TEMP\${APP}-Setup.log" a
  FileSeek $0 0 END
  FileWrite $0 "${APP}-Setup ${VERSION}: ${TEXT}$\r$\n"
  FileClose $0
  Pop $0
  IfSilent +2
    MessageBox MB_OK|MB_ICONSTOP "${TEXT}"
  SetErrorLevel ${STATUS}
  Quit
!macroend

; Whether a program runs from the folder: its file cannot be opened for writing then (Windows holds
; a running program's file). Leaves "running" or "" on the stack.
Function ProgramRunsFrom
  Exch $1 ; the file
  Push $0
  StrCpy $0 ""
  IfFileExists "$1" 0 done
  ClearErrors
  FileOpen $0 "$1" a
  IfErrors 0 +3
    StrCpy $0 "running"
    Goto done
  FileClose $0
  StrCpy $0 ""
  done:
  Exch $0
  Exch
  Pop $1
FunctionEnd

Function CheckNotRunning
  Push "$INSTDIR\Brindlo.exe"
  Call ProgramRunsFrom
  Pop $0
  StrCmp $0 "running" 0 programFree
    !insertmacro Refuse 3 "Brindlo.exe ruleaza din $INSTDIR: inchideti-l, apoi instalati din nou."
  programFree:
  Push "$INSTDIR\brindlo-cli.exe"
  Call ProgramRunsFrom
  Pop $0
  StrCmp $0 "running" 0 cliFree
    !insertmacro Refuse 3 "brindlo-cli.exe ruleaza din $INSTDIR (o comanda programata?): asteptati sa se termine, apoi instalati din nou."
  cliFree:
FunctionEnd

Function CheckNotRunningInteractive
  Push "$INSTDIR\Brindlo.exe"
  Call ProgramRunsFrom
  Pop $0
  StrCmp $0 "running" 0 +3
    MessageBox MB_OK|MB_ICONEXCLAMATION "Brindlo.exe ruleaza din $INSTDIR: inchideti-l, apoi continuati."
    Abort
  Push "$INSTDIR\brindlo-cli.exe"
  Call ProgramRunsFrom
  Pop $0
  StrCmp $0 "running" 0 +3
    MessageBox MB_OK|MB_ICONEXCLAMATION "brindlo-cli.exe ruleaza din $INSTDIR: asteptati sa se termine, apoi continuati."
    Abort
FunctionEnd

Function .onInit
  SetRegView 64
  SetShellVarContext all
  ; A newer version installed is never replaced by an older one.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  StrCmp $0 "" versionChecked
  ${VersionCompare} "$0" "${VERSION}" $1
  StrCmp $1 "1" 0 versionChecked
    !insertmacro Refuse 4 "Este instalata deja versiunea $0 a Brindlo, mai noua decat ${VERSION}: nu se instaleaza una mai veche peste ea."
  versionChecked:
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/CONFIG=" $ConfigFile
  IfErrors 0 +2
    StrCpy $ConfigFile ""
  StrCmp $ConfigFile "" configChecked
  IfFileExists "$ConfigFile" configChecked
    !insertmacro Refuse 5 "Fisierul de configurare $ConfigFile nu exista."
  configChecked:
  IfSilent 0 +2
    Call CheckNotRunning
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

; /CONFIG: the file and the certificates beside it become the machine's configuration.
Function InstallMachineConfiguration
  StrCmp $ConfigFile "" done
  CreateDirectory "$APPDATA\${APP}"
  ClearErrors
  CopyFiles /SILENT "$ConfigFile" "$APPDATA\${APP}\Brindlo.ini"
  IfErrors 0 copied
    FileOpen $0 "$TEMP\${APP}-Setup.log" a
    FileSeek $0 0 END
    FileWrite $0 "${APP}-Setup ${VERSION}: fisierul de configurare $ConfigFile nu a putut fi copiat in $APPDATA\${APP}$\r$\n"
    FileClose $0
    SetErrorLevel 5
    Abort "Fisierul de configurare $ConfigFile nu a putut fi copiat in $APPDATA\${APP}."
  copied:
  ${GetParent} "$ConfigFile" $1
  CopyFiles /SILENT "$1\*.crt" "$APPDATA\${APP}"
  CopyFiles /SILENT "$1\*.pem" "$APPDATA\${APP}"
  ; Read by every user (Users, S-1-5-32-545), changed by administrators (S-1-5-32-544) and the system
  ; (S-1-5-18) only; not what ProgramData gives by default, where users may add files.
  nsExec::Exec '"$SYSDIR\icacls.exe" "$APPDATA\${APP}" /inheritance:r /grant:r *S-1-5-18:(OI)(CI)F *S-1-5-32-544:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX /T /Q'
  Pop $0
  done:
FunctionEnd

Section "${APP}"
  ; The previous version's files go first, by its own uninstaller, run in place: a DLL that only it
  ; shipped does not stay behind; files of the user's in the folder are not its and stay.
  IfFileExists "$INSTDIR\Uninstall.exe" 0 fresh
    ExecWait '"$INSTDIR\Uninstall.exe" /S _?=$INSTDIR'
    Delete "$INSTDIR\Uninstall.exe"
  fresh:
  !insertmacro BrindloInstallFiles
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  Call InstallMachineConfiguration

  CreateDirectory "$SMPROGRAMS\${APP}"
  CreateShortcut "$SMPROGRAMS\${APP}\${APP}.lnk" "$INSTDIR\Brindlo.exe" "" "$INSTDIR\Brindlo.exe" 0
  ; The users' guide (F1 in the program opens it too).
  CreateShortcut "$SMPROGRAMS\${APP}\Ghidul utilizatorului.lnk" "$INSTDIR\ghid\index.html"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Brindlo.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  !insertmacro BrindloUninstallFiles
  Delete "$INSTDIR\Uninstall.exe"
  ; Only when empty: a folder the user chose may hold files of their own.
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${APP}\${APP}.lnk"
  Delete "$SMPROGRAMS\${APP}\Ghidul utilizatorului.lnk"
  RMDir "$SMPROGRAMS\${APP}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; The machine's configuration (%ProgramData%\Brindlo) is the administrator's: it stays.
SectionEnd
