var i: integer; s: string;
function Dobro(x: real): real;
begin
  Result := x * 2;
end;
begin
  s := '';
  for i := 1 to 10 do
  begin
    if i mod 2 = 0 then s := s + IntToStr(i) else s := s + '-';
  end;
  vvt := Round(Dobro(Area_Terreno) / 3);
  while vvt > 100 do vvt := vvt - 7;
end.