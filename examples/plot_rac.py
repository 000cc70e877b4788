#!/usr/bin/env python3
"""Fit the bundled example from Python and draw the radial, along-track and
cross-track differences of the prediction over the comparison day.

    python3 plot_rac.py [output.png]

Run it in examples/ (or a copy of it) with the module orbitlib importable
(see the README, "From Python").  It writes the picture (default
rac_differences.png) and prints the RMS lines and the estimated parameters.
"""
import sys

import matplotlib

matplotlib.use("Agg")  # no display needed: the picture goes to a file
import matplotlib.pyplot as plt
import numpy as np

import orbitlib


def main(output):
    tle = orbitlib.read_two_line_set("elements.txt", "E31")
    fit = orbitlib.fit(orbitlib.read_observations("PE31", [("exm0301.sp3", "exm0301.erp")]), tle)
    for iteration in fit.iterations:
        print("iteration %d: RMS %.3f m" % (iteration.number, iteration.rms_after))
    for p in fit.parameters.values():
        print("%-22s %22.15g +- %.3g %s" % (p.name, p.value, p.sigma, p.unit))

    comparison = fit.compare(orbitlib.read_observations("PE31", [("exm0302.sp3", "exm0301.erp")]))
    when = comparison.epochs_datetime
    rac = comparison.rac.astype(np.float64)
    figure, axes = plt.subplots(3, 1, sharex=True, figsize=(8, 7))
    for axis, k, name in zip(axes, range(3), ("radial", "along-track", "cross-track")):
        axis.plot(when, rac[:, k], lw=1)
        axis.set_ylabel(name + ", m")
        axis.grid(True, alpha=0.4)
    axes[0].set_title("E31: predicted minus observed, fit %s" % str(fit.fit_epoch_datetime)[:10])
    axes[-1].set_xlabel("UTC")
    figure.autofmt_xdate()
    figure.savefig(output, dpi=100)
    print("picture:", output)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "rac_differences.png")
