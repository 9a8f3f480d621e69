from typing import Any, Literal, Mapping, Sequence

from . import Condition, Distribution, Model, MonteCarloResult, Set, SweepResult, YieldResult

def as_model(model: Model | Set | str, *,
             frequency_unit: Literal["Hz", "kHz", "MHz", "GHz"] | float | None = ...) -> Model: ...
def sweep(client: Any, model: Model | Set | str, freqs: Any, symbols: Sequence[str] | None = ...,
          *, chunk: int = ..., unit: float | None = ...,
          max_result: int | None = ...) -> SweepResult: ...
def monte_carlo(client: Any, model: Model | Set | str, n: int,
                vary: Mapping[str, Distribution], outputs: Sequence[str],
                seed: int | None = ..., *, chunk: int = ...) -> MonteCarloResult: ...
def yield_analysis(client: Any, model: Model | Set | str, specs: Mapping[str, Condition],
                   vary: Mapping[str, Distribution], n: int, *, band: Any = ...,
                   start: float | None = ..., stop: float | None = ..., points: int | None = ...,
                   level: float = ..., seed: int | None = ..., chunk: int = ...) -> YieldResult: ...
