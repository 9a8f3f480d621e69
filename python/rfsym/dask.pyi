from typing import Any, Literal, Mapping, Sequence

from . import Distribution, Model, MonteCarloResult, Set, SweepResult

def as_model(model: Model | Set | str, *,
             frequency_unit: Literal["Hz", "kHz", "MHz", "GHz"] | float | None = ...) -> Model: ...
def sweep(client: Any, model: Model | Set | str, freqs: Any, symbols: Sequence[str] | None = ...,
          *, chunk: int = ..., unit: float | None = ...,
          max_result: int | None = ...) -> SweepResult: ...
def monte_carlo(client: Any, model: Model | Set | str, n: int,
                vary: Mapping[str, Distribution], outputs: Sequence[str],
                seed: int | None = ..., *, chunk: int = ...) -> MonteCarloResult: ...
