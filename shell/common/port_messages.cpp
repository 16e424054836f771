/*
 * Builds the German texts for port troubles from the COM number, the device path and a finished
 * diagnosis. Nothing here opens a port or keeps state, so the caller diagnoses first and shows the
 * returned text itself.
 */
#include "shell/common/port_messages.h"

namespace shell {

std::string OpenFailureText(int comNumber, const serva::PortDiagnosis& diagnosis,
                            const std::string& portsConfPath) {
  const std::string com = "COM" + std::to_string(comNumber);
  const std::string& path = diagnosis.path;
  switch (diagnosis.refusal) {
    case serva::OpenRefusal::kUnmapped:
      // For COM3 the variable comes out as SERVA_COM3; with an empty portsConfPath the bare name
      // ports.conf stands in for the file's path.
      return com + " ist keinem Gerät zugeordnet. Zuordnen mit der Umgebungsvariablen SERVA_" +
             com + "=<Gerät> oder mit der Zeile " + com + "=<Gerät> in " +
             (portsConfPath.empty() ? std::string("ports.conf") : portsConfPath);
    case serva::OpenRefusal::kMissing:
      return com + ": " + path + " ist nicht vorhanden";
    case serva::OpenRefusal::kHeld:
      return com + ": " + path + " ist von einem anderen Programm belegt";
    case serva::OpenRefusal::kNoPermission:
      return com + ": keine Berechtigung für " + path +
             " (der Benutzer muss zur Gruppe dialout gehören)";
    case serva::OpenRefusal::kNotSerial:
      return com + ": " + path + " ist keine serielle Schnittstelle";
    // Breaks out instead of returning, so this value, like one without a case, still gets the
    // general text below.
    case serva::OpenRefusal::kNone:
      break;
  }
  // The device opens on a second try: it refused the line settings, or it
  // came back in the meantime.
  return com + ": " + path + " lässt sich nicht öffnen";
}

std::string ConnectionLostText(int comNumber, const std::string& path) {
  return "COM" + std::to_string(comNumber) + ": Verbindung zu " + path + " verloren";
}

std::string TerminalWithoutPortText(int comNumber) {
  // Below 1 the text names no port, so 0 does not show up as "COM0".
  if (comNumber < 1)
    return "Terminal: kein COM-Port gewählt, daher kein Empfang; einen im Menü COM wählen";
  return "Terminal: COM" + std::to_string(comNumber) +
         " ist nicht offen, daher kein Empfang; einen Port im Menü COM wählen";
}

}  // namespace shell
