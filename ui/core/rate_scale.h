// The gauges' maxima and the automatic scale that raises them when a line turns out faster
// than its scale: four overshooting polls move the receive maximum one step of the product's
// table up; the transmit maximum follows.
#pragma once
#include <cstdint>
#include <span>

namespace ratimo::ui {

// kbit/s steps of the standard, business and symmetric business lines; empty for satellite.
std::span<const std::int32_t> ScaleTable(std::int32_t product, bool symmetric);

class RateScale {
 public:
  RateScale(std::int32_t product, bool symmetric, std::int32_t maxRx, std::int32_t maxTx);

  std::int32_t maxRx() const { return maxRx_; }
  std::int32_t maxTx() const { return maxTx_; }

  // One poll in kbit/s; true when the maxima changed.
  bool Feed(std::int64_t rxKbits, std::int64_t txKbits);
  // A new receive maximum (r > 0) with the transmit maximum it implies, then t when t > 0.
  void Set(std::int32_t r, std::int32_t t);
  // The product or the symmetric flag changed: 256/256 for a symmetric business line, else 768/128.
  void Reset(std::int32_t product, bool symmetric);

 private:
  bool AsymmetricTransmit() const;

  std::int32_t product_;
  bool symmetric_;
  std::int32_t maxRx_, maxTx_;
  std::int32_t overRx_ = 0, overTx_ = 0;
};

}  // namespace ratimo::ui
