#pragma once
// A popup that sets itself up when it is opened as a conditioned popup, with no arguments.
class ISelfInitable {
 public:
  virtual ~ISelfInitable() = default;
  virtual void Init() = 0;
};
