// What a real load cell remembers of its loads: creep (the output keeps
// rising a little under a constant load and recovers after unloading) and
// hysteresis (a load reached on the way down reads higher than on the way up).
// Both are sized from the error the cell may have at its rated load, so that
// a cell of the class the instrument needs stays within its limits.
#pragma once

namespace opbox {

struct CellMemoryRating {
    // Creep follows the load with this time constant: after 30 minutes it is
    // complete, and between 20 and 30 minutes it changes by under 2 %.
    double creepSeconds = 300;
    // Full creep at the rated load, as a share of the cell's error allowance
    // there: 0.4 keeps the return to zero after 30 minutes at full load under
    // half a division.
    double creepShare = 0.4;
    // Largest hysteresis (half-way down from the rated load) as a share of
    // the allowance at the rated load: 0.35 keeps it under the allowance at
    // every load for classes II and III.
    double hysteresisShare = 0.35;
};

class CellMemory {
public:
    explicit CellMemory(CellMemoryRating rating) : rating_(rating) {}

    // The cell's error allowance at its rated load, as a fraction of it.
    void setAllowance(double fraction) { allowance_ = fraction; }
    double allowance() const { return allowance_; }
    // Follows the applied force (fraction of the rated load) for `seconds`.
    void advance(double seconds, double applied);
    // Notes the applied force without letting time pass.
    void follow(double applied);
    // Output error now, as a fraction of the rated load.
    double offset(double applied) const;
    double creep() const { return creep_; }
    const CellMemoryRating& rating() const { return rating_; }

private:
    CellMemoryRating rating_;
    double allowance_ = 0;
    double creep_ = 0;
    double peak_ = 0; // highest force since the platform was last empty
};

} // namespace opbox
