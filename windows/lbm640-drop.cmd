@echo off
rem lbm640-drop: drop LBM pictures, or folders of them, on this file. Each
rem picture is centered into a folder "wide" in the folder that holds it;
rem the originals are left as they are. A dropped file is always tried,
rem whatever its name; a dropped folder gives the pictures directly in it
rem (names ending in .lbm, .bbm, .iff, .ilbm or .acbm, in any case), not
rem those of its subfolders. One line a file, a summary, and a key to close.
rem Names are shown through for-variables, which cmd expands after it has
rem read the line, so that & ( ) ^ in a name are only letters.
setlocal EnableExtensions DisableDelayedExpansion
set "program=%~dp0lbm640.exe"
set "log=%TEMP%\lbm640-drop-%RANDOM%%RANDOM%.txt"
set /a centered=0, failed=0
if "%~1"=="" echo Drop LBM pictures, or folders of them, on lbm640-drop.cmd.
:next
if "%~1"=="" goto summary
if exist "%~1\*" (
  pushd "%~1"
  for %%f in (*) do call :picture "%%~ff"
  popd
) else (
  call :center "%~f1"
)
shift
goto next

:summary
if exist "%log%" del "%log%"
echo %centered% centered, %failed% failed
pause
exit /b

rem A file of a dropped folder is a picture by its extension.
:picture
for %%e in (.lbm .bbm .iff .ilbm .acbm) do if /i "%~x1"=="%%e" call :center "%~1"
exit /b

:center
if not exist "%~dp1wide\" mkdir "%~dp1wide"
"%program%" "%~1" "%~dp1wide\%~nx1" > "%log%" 2>&1
if errorlevel 1 goto failed
for %%n in ("%~nx1") do echo done: %%~n
set /a centered+=1
exit /b

:failed
for %%n in ("%~nx1") do for /f "usebackq delims=" %%m in ("%log%") do echo failed: %%~n: %%m
set /a failed+=1
exit /b
