// RUN.BAT, which DOSBox runs at start from the page's drive E: the
// command from drive C:, its exit status found with IF ERRORLEVEL (true
// for that status or a higher one, so highest first: DOSBox's shell has no
// %ERRORLEVEL%) and written to E:\STATUS.TXT, the listing of C:\KELD
// written by DIRLIST.COM to E:\KELD.TXT, and last E:\END.TXT, the sign
// that both are complete.
export function runBatch(command) {
  const lines = ["@echo off", "C:", command];
  for (let n = 255; n >= 1; n--) lines.push(`if errorlevel ${n} goto s${n}`);
  lines.push("echo 0 > E:\\STATUS.TXT", "goto done");
  for (let n = 255; n >= 1; n--) lines.push(`:s${n}`, `echo ${n} > E:\\STATUS.TXT`, "goto done");
  lines.push(":done", "E:\\DIRLIST C:\\KELD > E:\\KELD.TXT", "echo end > E:\\END.TXT");
  return lines.join("\r\n") + "\r\n";
}
