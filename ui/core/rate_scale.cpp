/*
 * Holds the gauges' current maxima and raises them when polls keep exceeding them. Feed judges
 * each poll against the product's step table and counts overshoots. Set applies a new receive
 * maximum and derives the transmit maximum from it, and Reset starts again at the product's base
 * scale.
 */
#include "ui/core/rate_scale.h"

#include "common/network_mode.h"

namespace ratimo::ui {
namespace {

constexpr std::int32_t kStandard[] = {768, 1024, 1536, 2048, 3072};
constexpr std::int32_t kBusiness[] = {768, 1024, 1536, 2048, 2304, 3072};
constexpr std::int32_t kSymmetric[] = {256, 512, 768, 1024, 1536, 2048};

}  // namespace

std::span<const std::int32_t> ScaleTable(std::int32_t product, bool symmetric) {
  if (product == Orvel) return kStandard;
  if (product == Orvel_Business) return symmetric ? std::span<const std::int32_t>(kSymmetric) : kBusiness;
  return {};
}

RateScale::RateScale(std::int32_t product, bool symmetric, std::int32_t maxRx, std::int32_t maxTx)
    : product_(product), symmetric_(symmetric), maxRx_(maxRx), maxTx_(maxTx) {}

bool RateScale::AsymmetricTransmit() const {
  return product_ == Orvel || (product_ == Orvel_Business && !symmetric_);
}

bool RateScale::Feed(std::int64_t rx, std::int64_t tx) {
  // Satellite lines never rescale. A poll within both maxima returns at once and leaves the
  // counters untouched.
  if (product_ == Orvel_Satellite || (rx <= maxRx_ && tx <= maxTx_)) return false;
  const auto table = ScaleTable(product_, symmetric_);
  std::int32_t newRx = 0;
  if (rx > maxRx_ && !table.empty()) {
    std::int32_t candidate = 0;
    // Walks down the table to the highest step k where rx is past 80% of the gap from step k-1 to
    // step k. With the standard table and rx 1000: k=1 gives 768+204=972, so the candidate is
    // 1024.
    for (std::size_t k = table.size() - 1; k >= 1; --k) {
      if (rx > table[k - 1] + (table[k] - table[k - 1]) * 8 / 10) {
        candidate = table[k];
        break;
      }
    }
    // The overshoot counter is never cleared by a quiet poll, so the four overshoots need not be
    // consecutive. On the fourth, newRx is the first step above the current maximum, not the
    // candidate.
    if (candidate > maxRx_ && ++overRx_ >= 4) {
      for (std::int32_t step : table) {
        if (step > maxRx_) {
          newRx = step;
          break;
        }
      }
    }
  }
  std::int32_t txTarget = 0;
  // The transmit margin is 80 kbit/s when maxRx is at least 3072, and two thirds of maxTx
  // otherwise. With maxRx 1024 and maxTx 128, tx must exceed 213.
  if (tx > maxTx_ && AsymmetricTransmit() && tx > maxTx_ + (maxRx_ >= 3072 ? 80 : maxTx_ * 2 / 3)) {
    ++overTx_;
    switch (maxRx_) {
      case 768: case 1024: txTarget = 256; break;
      case 1536: case 2048: txTarget = 384; break;
      case 3072: txTarget = 512; break;
      case 2304: txTarget = product_ == Orvel_Business ? 512 : 0; break;
      default: break;
    }
  }
  const bool raiseRx = overRx_ > 3 && newRx > maxRx_;
  const bool raiseTx = txTarget > maxTx_ && overTx_ > 3;
  if (!raiseRx && !raiseTx) return false;
  Set(raiseRx ? newRx : 0, raiseTx ? txTarget : 0);
  // A symmetric business line also takes the new receive maximum as its transmit maximum.
  if (raiseRx && product_ == Orvel_Business && symmetric_) Set(0, newRx);
  return true;
}

void RateScale::Set(std::int32_t r, std::int32_t t) {
  if (r > 0) {
    maxRx_ = r;
    overRx_ = 0;
  }
  // For asymmetric lines the transmit maximum follows the receive step. The raised values 384 and
  // 512 are kept, so Set(1536, 0) turns 128 into 192 but leaves 384 as it is.
  if (AsymmetricTransmit()) {
    switch (maxRx_) {
      case 768: case 1024: maxTx_ = 128; break;
      case 1536: case 2048: if (maxTx_ != 384) maxTx_ = 192; break;
      case 2304: case 3072: if (maxTx_ != 512) maxTx_ = maxRx_ == 2304 ? 256 : 384; break;
      default: break;
    }
  }
  if (t > 0) {
    maxTx_ = t;
    overTx_ = 0;
  }
}

void RateScale::Reset(std::int32_t product, bool symmetric) {
  product_ = product;
  symmetric_ = symmetric;
  const bool symmetricBusiness = product == Orvel_Business && symmetric;
  maxRx_ = symmetricBusiness ? 256 : 768;
  maxTx_ = symmetricBusiness ? 256 : 128;
  // Clearing the counters means overshoots counted on the old product do not count toward the new
  // scale.
  overRx_ = overTx_ = 0;
}

}  // namespace ratimo::ui
