from typing import Any, Mapping, Sequence

from . import Distribution, Model, MonteCarloResult, Set, SweepResult

def as_model(model: Model | Set | str) -> Model: ...
def sweep(client: Any, model: Model | Set | str, freqs: Any, symbols: Sequence[str] | None = ...,
          *, chunk: int = ..., unit: float | None = ...) -> SweepResult: ...
def monte_carlo(client: Any, model: Model | Set | str, n: int,
                vary: Mapping[str, Distribution], outputs: Sequence[str],
                seed: int | None = ..., *, chunk: int = ...) -> MonteCarloResult: ...
