// What an installation leaves to take away: C:\KELD as one zip, KELD.ZIP,
// its folder and files under the names, dates and attributes DOS gives
// them.
import { makeZip } from "./zip.js";

// The archive's bytes, from a DIRLIST listing of C:\KELD and the machine
// that holds the files.
export async function keldZip(listing, machine) {
  const { folder, files } = listing;
  const entries = [{ name: "KELD/", bytes: null, ...stamp(folder) }];
  for (const file of files) {
    const bytes = await machine.installedFile(file.name);
    entries.push({ name: `KELD/${file.name}`, bytes, ...stamp(file) });
  }
  return makeZip(entries);
}

function stamp({ date, time, attributes }) {
  return { date, time, attributes };
}

// Points the link at the archive, for the browser to save as KELD.ZIP;
// the previous archive's address is given back.
export function offerDownload(link, bytes, fileCount) {
  if (link.href.startsWith("blob:")) URL.revokeObjectURL(link.href);
  link.href = URL.createObjectURL(new Blob([bytes], { type: "application/zip" }));
  link.download = "KELD.ZIP";
  link.textContent = `Download C:\\KELD (KELD.ZIP, ${fileCount} file${fileCount === 1 ? "" : "s"})`;
  link.hidden = false;
}

export function withdrawDownload(link) {
  if (link.href.startsWith("blob:")) URL.revokeObjectURL(link.href);
  link.removeAttribute("href");
  link.hidden = true;
}
