// Times the device's replies as a 19200-baud line would carry them. A
// pseudo-terminal delivers bytes at once; a real line needs 10 bit times a
// byte (start, 8 data, stop), about 0.52 ms, in each direction, one byte
// after another.
#ifndef IOPANEL_DEVICE_LINE_PACING_H
#define IOPANEL_DEVICE_LINE_PACING_H

namespace iopanel {

inline constexpr double kByteTime19200 = 10.0 / 19200.0;

class LinePacing {
 public:
  explicit LinePacing(double byteTime) : byteTime_(byteTime) {}

  // A byte the host wrote, seen by the device at `seen`: the moment its last
  // bit would have arrived, after the bytes before it.
  double arrival(double seen);
  // A reply ready at `ready`: the moment its last bit would reach the host.
  double replyDelivered(double ready);

 private:
  double byteTime_;
  double inboundFree_ = 0.0;
  double outboundFree_ = 0.0;
};

}  // namespace iopanel

#endif
