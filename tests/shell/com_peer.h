// The far end of a COM port: a pseudo-terminal mapped to COMn of this process
// through SERVA_COMn, so the window opens it through the real serial library.
#pragma once

#include <termios.h>

#include <initializer_list>
#include <string>

namespace shell::testing {

class ComPeer {
 public:
  explicit ComPeer(int comNumber);
  ~ComPeer();
  ComPeer(const ComPeer&) = delete;
  ComPeer& operator=(const ComPeer&) = delete;

  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  const std::string& path() const { return path_; }

  int comNumber() const { return comNumber_; }
  // The line speed the port set.
  speed_t speed() const;

 private:
  friend int OpenPortAmong(std::initializer_list<ComPeer*> peers);
  int comNumber_;
  int master_ = -1;
  int slave_ = -1;  // held open so the line keeps its settings between opens
  std::string path_;
};

// Sends one byte on the open port (SENDBYTE) and returns the COM number of
// the peer it reached, 0 when it reached none of them.
int OpenPortAmong(std::initializer_list<ComPeer*> peers);

// Maps COMn to a path where no device will ever be.
void MapComToNothing(int comNumber, const std::string& folder);
void UnmapCom(int comNumber);

}  // namespace shell::testing
